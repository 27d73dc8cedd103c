// The language the viewer speaks. Korean is the program's own language: its texts are the
// source texts and need no translation. English comes from the translation embedded in the
// program (translations/tovra_en.ts), and Qt's own dialogs follow through Qt's translations.
//
// The choice: the command line's --lang, else [UI] Language in mirror.ini, else the
// desktop session's language (Korean for a Korean or a C/POSIX session, English for any
// other language until it has a translation of its own).
#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

namespace tovra
{

enum class UiLanguage {
    Korean,
    English
};

// "ko" or "en" (any case); nothing for any other text.
std::optional<UiLanguage> LanguageFromCode(const QString& code);
QString LanguageCode(UiLanguage language);

// The session's language from its locale variables, the first one set of LC_ALL,
// LC_MESSAGES and LANG winning as in the C library. In a session with a language, the
// GNU list of preferred languages (LANGUAGE, "de:ko:en") goes first, as it does for the
// desktop's other programs: its first language the viewer speaks wins.
UiLanguage SessionLanguage(const QString& lcAll, const QString& lcMessages, const QString& lang,
                           const QString& languageList = {});
// The same from this process's environment.
UiLanguage SessionLanguage();

// The command line's choice over the setting's over the session's.
UiLanguage ChooseLanguage(UiLanguage session, std::optional<UiLanguage> setting,
                          std::optional<UiLanguage> option);

// [UI] Language in the settings file at settingsPath; nothing when absent or unreadable.
std::optional<UiLanguage> LanguageSetting(const QString& settingsPath);

// Makes the application speak the language: installs the program's and Qt's translators
// (owned by app), sets the default locale that Qt's dialogs follow, and chooses the skin
// pictures that hold text. Called on the UI thread, once, before the first window is made.
void ApplyLanguage(QCoreApplication& app, UiLanguage language);

} // namespace tovra
