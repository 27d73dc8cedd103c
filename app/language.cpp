#include "app/language.h"

#include "res/resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace tovra
{
namespace
{

// A locale name such as "ko_KR.UTF-8" or "ko": the language part, before '_', '.' or '@'.
QString LanguagePart(const QString& locale)
{
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        ++end;
    return locale.left(end);
}

// The translations Qt itself ships (its dialogs' buttons and labels), from the folder Qt
// was installed with. English is Qt's own language and needs none.
void InstallQtTranslation(QCoreApplication& app, const QString& code)
{
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_") + code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace

std::optional<UiLanguage> LanguageFromCode(const QString& code)
{
    if (code.compare(QLatin1String("ko"), Qt::CaseInsensitive) == 0)
        return UiLanguage::Korean;
    if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return UiLanguage::English;
    return std::nullopt;
}

QString LanguageCode(UiLanguage language)
{
    return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("ko");
}

UiLanguage SessionLanguage(const QString& lcAll, const QString& lcMessages, const QString& lang,
                           const QString& languageList)
{
    const QString& locale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    const QString language = LanguagePart(locale);
    // A session without a language (C, POSIX, or nothing set) gets the program's own; the
    // list of preferred languages does not count there, as in the C library.
    if (language.isEmpty() || language == QLatin1String("C") || language == QLatin1String("POSIX"))
        return UiLanguage::Korean;
    const QStringList preferred = languageList.split(':', Qt::SkipEmptyParts);
    for (const QString& code : preferred)
        if (const auto spoken = LanguageFromCode(LanguagePart(code)))
            return *spoken;
    if (!preferred.isEmpty())
        return UiLanguage::English; // only languages the viewer does not speak yet
    return LanguageFromCode(language) == UiLanguage::Korean ? UiLanguage::Korean
                                                            : UiLanguage::English;
}

UiLanguage SessionLanguage()
{
    return SessionLanguage(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                           qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE"));
}

UiLanguage ChooseLanguage(UiLanguage session, std::optional<UiLanguage> setting,
                          std::optional<UiLanguage> option)
{
    return option.value_or(setting.value_or(session));
}

std::optional<UiLanguage> LanguageSetting(const QString& settingsPath)
{
    const QSettings ini(settingsPath, QSettings::IniFormat);
    return LanguageFromCode(ini.value(QStringLiteral("UI/Language")).toString().trimmed());
}

void ApplyLanguage(QCoreApplication& app, UiLanguage language)
{
    const QLocale system = QLocale::system();
    if (language == UiLanguage::English) {
        auto* own = new QTranslator(&app);
        if (own->load(QStringLiteral(":/i18n/tovra_en.qm")))
            QCoreApplication::installTranslator(own);
        else
            delete own;
        // The session's country stays (its paper size, its measurement system) where
        // English is spoken there or the session is English already.
        QLocale::setDefault(system.language() == QLocale::English
                                ? system
                                : QLocale(QLocale::English, system.territory()));
    } else {
        InstallQtTranslation(app, QStringLiteral("ko"));
        QLocale::setDefault(system.language() == QLocale::Korean
                                ? system
                                : QLocale(QLocale::Korean, QLocale::SouthKorea));
    }
    SetSkinLanguage(LanguageCode(language));
}

} // namespace tovra
