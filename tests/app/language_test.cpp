// The window's language: how it is chosen, that every text of the translation has its
// English, and that the program's own Korean texts stay exactly as they are written.
#include "app/controltable.h"
#include "app/language.h"
#include "app/options.h"
#include "catalogue/recordingname.h"
#include "export/conversion.h"
#include "export/evidencestill.h"
#include "export/savecommand.h"
#include "res/resources.h"
#include "skin/information.h"
#include "skin/loadingdlg.h"
#include "skin/notifydlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>

namespace tovra
{
namespace
{

// Follows the language from its sources to the texts and pictures it produces. The first tests
// give the choosing functions and the option parser tables of inputs, and install no translator.
// The next ones read the translation source with ReadTs and compare its entries with the
// translation embedded in the program and with a fresh gathering of the marked texts; both take
// the source tree from TOVRA_SOURCE_DIR. The last ones call ApplyLanguage on the running
// application and walk kShownTexts, one column for each language. That changes state of the whole
// process, so they use the Language fixture, which undoes it.
constexpr UiLanguage ko = UiLanguage::Korean;
constexpr UiLanguage en = UiLanguage::English;

// Back to no translation at all, as before the language was applied.
void ForgetLanguage()
{
    // Finds only translators that have the application as an ancestor. The list returned is a
    // copy, so deleting translators inside the loop does not disturb it.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // The default locale and the skin language are process-wide too; left alone, they would leak
    // into whichever test runs next.
    QLocale::setDefault(QLocale::c());
    SetSkinLanguage(QStringLiteral("ko"));
}

// A test that calls ApplyLanguage belongs in this fixture: TearDown runs even after a failed
// assertion, so the next test starts without a translation.
class Language : public ::testing::Test
{
protected:
    void TearDown() override { ForgetLanguage(); }
};

TEST(LanguageChoice, SessionLanguageFromTheLocaleVariables)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        UiLanguage expected;
        // Defaulted so that the rows without a list of preferred languages can leave it out.
        const char* languageList = "";
    };
    // In a list the first language the program has wins: "de:ko:en" passes over de and gives
    // Korean. "de:fr" holds neither language and "::" holds only empty entries, so the expected
    // result there agrees with the locale itself: English for de_DE, Korean for ko_KR.
    const Case cases[] = {
        {"", "", "", ko},
        {"", "", "C", ko},
        {"", "", "POSIX", ko},
        {"", "", "C.UTF-8", ko},
        {"", "", "ko_KR.UTF-8", ko},
        {"", "", "ko", ko},
        {"", "", "ko_KR.eucKR@euro", ko},
        {"", "", "en_US.UTF-8", en},
        {"", "", "en_GB", en},
        {"", "", "de_DE.UTF-8", en},
        {"", "", "fr_FR@euro", en},
        {"", "", "kok_IN", en},                 // Konkani, not Korean
        {"C", "", "de_DE.UTF-8", ko},           // LC_ALL wins
        {"de_DE.UTF-8", "", "ko_KR.UTF-8", en}, // LC_ALL wins
        {"", "ko_KR.UTF-8", "en_GB.UTF-8", ko}, // then LC_MESSAGES
        {"", "C", "en_US.UTF-8", ko},
        {"", "pt_BR.UTF-8", "ko_KR.UTF-8", en},
        // The list of preferred languages, where the session has a language.
        {"", "", "ko_KR.UTF-8", en, "en_US:en"},
        {"", "", "en_US.UTF-8", ko, "ko:en"},
        {"", "", "de_DE.UTF-8", ko, "de:ko:en"},
        {"", "", "de_DE.UTF-8", en, "de:fr"},
        {"", "", "ko_KR.UTF-8", ko, "::"},
        {"", "", "C.UTF-8", ko, "en_US:en"}, // not in a C session
        {"POSIX", "", "", ko, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionLanguage(c.lcAll, c.lcMessages, c.lang, c.languageList), c.expected)
            << c.lcAll << " | " << c.lcMessages << " | " << c.lang << " | " << c.languageList;
}

TEST(LanguageChoice, OptionOverSettingOverSession)
{
    using Choice = std::optional<UiLanguage>;
    struct Case {
        UiLanguage session;
        Choice setting;
        Choice option;
        UiLanguage expected;
    };
    // An empty optional means not given. Each row of the second line repeats a row of the first
    // with an option that reverses its result: session ko with setting en gives en, and adding
    // option ko gives ko.
    const Case cases[] = {
        {ko, {}, {}, ko}, {en, {}, {}, en}, {ko, en, {}, en}, {en, ko, {}, ko},
        {ko, en, ko, ko}, {en, ko, en, en}, {ko, {}, en, en}, {en, {}, ko, ko},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLanguage(c.session, c.setting, c.option), c.expected);
}

TEST(LanguageChoice, CommandLineOption)
{
    struct Case {
        QStringList arguments;
        const char* language;
        bool error;
    };
    // The first argument is the program's name. Values are matched exactly here, so "EN" is an
    // error, although the settings file accepts it.
    const Case cases[] = {
        {{"v", "--lang", "en"}, "en", false},
        {{"v", "--lang=ko"}, "ko", false},
        {{"v", "--lang", "en", "/media/card"}, "en", false},
        {{"v"}, "", false},
        {{"v", "--lang"}, "", true},
        {{"v", "--lang", "de"}, "", true},
        {{"v", "--lang="}, "", true},
        {{"v", "--lang", "EN"}, "", true},
    };
    for (const Case& c : cases) {
        const Options o = Options::Parse(c.arguments);
        // On an error the language must stay empty, so a refused value cannot be mistaken for a
        // choice. A null and an empty QString compare equal.
        EXPECT_EQ(o.language, QString(c.language)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(!o.error.isEmpty(), c.error) << c.arguments.join(' ').toStdString();
    }
    // The option takes "en" as its value, so the argument after it must still be found as the
    // card's folder.
    const Options card = Options::Parse({"v", "--lang", "en", "/media/card"});
    EXPECT_EQ(card.cardFolder, QString("/media/card"));
}

TEST(LanguageChoice, SettingInTheSettingsFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* text; // the file's contents; nullptr: no file
        std::optional<UiLanguage> expected;
    };
    // A missing file, a missing key, an unknown language and an empty value all give no setting,
    // which leaves the choice to the session. Letter case does not matter: "EN" reads as English.
    const Case cases[] = {
        {nullptr, {}},
        {"[Mirror]\nm_Mirror_state=1\n", {}},
        {"[UI]\nLanguage=en\n", en},
        {"[UI]\nLanguage=ko\n", ko},
        {"[UI]\nLanguage=EN\n", en},
        {"[UI]\nLanguage=de\n", {}},
        {"[UI]\nLanguage=\n", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file of its own for each case: the settings reader keeps what it has read.
        const QString path = dir.filePath(QString("%1/mirror.ini").arg(++n));
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(path).path());
        if (c.text) {
            // The file is closed, and its contents written out, when this block ends, before
            // LanguageSetting reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        EXPECT_EQ(LanguageSetting(path), c.expected) << (c.text ? c.text : "(no file)");
    }
}

struct TsEntry {
    QString context, source, translation;
    QString type; // the translation's type attribute: empty when finished
};

// An element's text, with the bytes the translation tools write as elements of their own
// (a carriage return as <byte value="xd"/>).
QString ElementText(QXmlStreamReader& xml)
{
    // The reader must stand on the element's start tag, and is left on its end tag.
    QString text;
    // The end tag of a byte element does not end the text, but that of any other nested element
    // would. For a<byte value="xd"/>b the loop takes a, the byte and b, then stops at the outer
    // end tag.
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() == QLatin1String("byte")) {
        // In a byte's value the x is removed and the rest read as hexadecimal: "xd" becomes 13, a
        // carriage return. The atEnd branch matters for a broken or cut-off file, where no end tag
        // would ever stop the loop.
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("byte"))
            text +=
                QChar(xml.attributes().value("value").toString().remove('x').toUInt(nullptr, 16));
        else if (xml.atEnd())
            break;
    }
    return text;
}

std::vector<TsEntry> ReadTs(const QString& path)
{
    std::vector<TsEntry> out;
    QFile file(path);
    // An unreadable file gives an empty list rather than a failure, so callers have to check that
    // they got entries.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            // Holds for the messages that follow, until the next name element replaces it.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // The entry is added with its context alone; the source and translation elements that
            // follow fill in the last entry. Their check for an empty list keeps back() valid.
            out.push_back({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !out.empty()) {
            out.back().source = ElementText(xml);
        } else if (xml.name() == QLatin1String("translation") && !out.empty()) {
            // Read before the text, because ElementText moves the reader past the start tag that
            // carries the attributes.
            out.back().type = xml.attributes().value("type").toString();
            out.back().translation = ElementText(xml);
        }
    }
    // A malformed file also ends the loop above, so without this check its entries would simply
    // stop early.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

std::multiset<QString> Placeholders(const QString& text)
{
    // A multiset ignores order but keeps counts: "%2 of %1" matches "%1 of %2", while a text that
    // uses %1 twice does not match one that uses it once.
    std::multiset<QString> out;
    // Takes one digit only, so "%10" counts as %1.
    static const QRegularExpression arg(QStringLiteral("%[0-9n]"));
    for (auto it = arg.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

TEST(Translation, EveryTextHasItsEnglishAndTheProgramCarriesIt)
{
    const QString ts = qEnvironmentVariable("TOVRA_SOURCE_DIR") + "/translations/tovra_en.ts";
    const std::vector<TsEntry> entries = ReadTs(ts);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(entries.size(), 80u) << ts.toStdString();
    QTranslator embedded;
    // Loaded but not installed, so the texts of other tests are not affected.
    ASSERT_TRUE(embedded.load(QStringLiteral(":/i18n/tovra_en.qm")));
    for (const TsEntry& e : entries) {
        const std::string where = (e.context + " / " + e.source).toStdString();
        // Qt's tools mark entries here as unfinished, vanished or obsolete; a finished one has no
        // type.
        EXPECT_TRUE(e.type.isEmpty()) << where << ": " << e.type.toStdString();
        EXPECT_FALSE(e.translation.trimmed().isEmpty()) << where;
        // The arguments filled in and the lines of a message box survive the translation.
        EXPECT_EQ(Placeholders(e.source), Placeholders(e.translation)) << where;
        EXPECT_EQ(e.source.count('\n'), e.translation.count('\n')) << where;
        EXPECT_EQ(e.source.startsWith('\n'), e.translation.startsWith('\n')) << where;
        // The program carries the same English as the translation source.
        EXPECT_EQ(embedded.translate(e.context.toUtf8().constData(), e.source.toUtf8().constData()),
                  e.translation)
            << where;
    }
}

TEST(Translation, HoldsEveryTextMarkedInTheSources)
{
    // The texts gathered afresh from the sources, as the update script gathers them: a text
    // marked but missing from the translation would show in Korean in an English window.
    const QString source = qEnvironmentVariable("TOVRA_SOURCE_DIR");
    if (!QFile::exists("/usr/lib/qt6/bin/lupdate"))
        GTEST_SKIP() << "Qt's lupdate is not installed";
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.ts");
    QProcess update;
    // The script is given the path that ReadTs reads below.
    update.start("/bin/sh", {source + "/scripts/update-translations.sh", fresh});
    ASSERT_TRUE(update.waitForFinished(60000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    // Pairs of context and source text, since the same text may be marked in several contexts,
    // each with its own translation.
    std::set<std::pair<QString, QString>> marked, translated;
    for (const TsEntry& e : ReadTs(fresh))
        marked.insert({e.context, e.source});
    for (const TsEntry& e : ReadTs(source + "/translations/tovra_en.ts"))
        translated.insert({e.context, e.source});
    // Guards against a gathering that found nothing, which would leave the next loop with nothing
    // to check.
    ASSERT_FALSE(marked.empty());
    for (const auto& [context, text] : marked)
        EXPECT_TRUE(translated.count({context, text})) << (context + " / " + text).toStdString();
    for (const auto& [context, text] : translated)
        EXPECT_TRUE(marked.count({context, text}))
            << "no longer in the sources: " << (context + " / " + text).toStdString();
}

// Texts as the window shows them, each with its Korean as written and its English.
struct ShownText {
    const char* what;
    // A function rather than a stored string: the table is built before main, without an
    // application or a language, so each text must be looked up when the test asks for it.
    QString (*shown)();
    const char* korean;
    const char* english;
};

// Leading spaces and line ends are part of the expected texts. The completion message is given a
// folder with a trailing slash and shows it without one. A file name has no translation and comes
// back unchanged in both languages.
const ShownText kShownTexts[] = {
    {"no file ticked", [] { return NotifyText(QString::fromUtf8(kNoTickMessage)); },
     "       선택한 파일이 없습니다. \r\n   목록에서 파일을 선택해주세요.",
     "     No file is selected.\r\nPlease choose a file in the list."},
    {"copy failed", [] { return NotifyText(QString::fromUtf8(kCancelledMessage)); },
     "     파일복사에 실패 했습니다. \r\n          다시 시도 해주세요.",
     "   Copying the files failed.\r\n        Please try again."},
    {"exit title", [] { return NotifyText(QStringLiteral("종료")); }, "종료", "Exit"},
    {"exit question", [] { return NotifyText(QStringLiteral("종료 하시겠습니까?")); },
     "종료 하시겠습니까?", "Do you want to exit?"},
    {"completion", [] { return CompletionMessage(QStringLiteral("/home/user/Desktop/")); },
     "변환저장이 완료 되었습니다.\n저장된 폴더는 /home/user/Desktop.. 입니다.\n저장된 폴더를 "
     "여시겠습니까?",
     "Saving is complete.\nThe files were saved in /home/user/Desktop...\nDo you want to open "
     "the folder?"},
    {"status", [] { return StatusText(ConversionStatus::Avi, QStringLiteral("a.kuv")); },
     "a.kuv 파일 AVI 변환중입니다.", "Converting a.kuv to AVI..."},
    {"exit tooltip", [] { return TipText(*FindControl(IDC_BTN_EXIT)); }, "닫기", "Close"},
    {"kind caption", [] { return LabelText(*FindControl(IDC_LABEL_PARKING)); }, "주차", "Parking"},
    {"kind in the list", [] { return KindLabel(RecordingKind::Event); }, "이벤트", "Event"},
    {"not a kind", [] { return KindLabel(RecordingKind::Other); }, "F", "F"},
    {"still stamp without a fix",
     [] {
         return StampText({QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)), {}, {}, {}});
     },
     "2024-01-01 12:00:00  |  GPS 정보 없음", "2024-01-01 12:00:00  |  No GPS data"},
    {"information window", [] { return CInformation().windowTitle(); }, "Tovra 정보",
     "About Tovra"},
    {"loading window", [] { return CLoadingDlg().windowTitle(); }, "불러오는 중", "Loading"},
    {"a name", [] { return NotifyText(QStringLiteral("20240101_120000_N.avi")); },
     "20240101_120000_N.avi", "20240101_120000_N.avi"},
};

TEST_F(Language, KoreanTextsStayAsWritten)
{
    // Has to come before the table is walked, as each entry looks its text up at the moment it is
    // called.
    ApplyLanguage(*qApp, ko);
    for (const ShownText& t : kShownTexts)
        EXPECT_EQ(t.shown(), QString::fromUtf8(t.korean)) << t.what;
    EXPECT_EQ(QLocale().language(), QLocale::Korean);
    NotifyDlg box;
    box.SetTitle(NotifyText(QStringLiteral("종료")));
    box.OnInitDialog();
    EXPECT_EQ(box.windowTitle(), QString("종료")); // the box is named by its title
    EXPECT_EQ(SkinImage(380), QImage(":/skin/380.png"));
    // Qt's own dialogs speak Korean too.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("다음에서 찾기:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("취소"));
}

TEST_F(Language, EnglishTexts)
{
    ApplyLanguage(*qApp, en);
    for (const ShownText& t : kShownTexts)
        EXPECT_EQ(t.shown(), QString::fromUtf8(t.english)) << t.what;
    EXPECT_EQ(QLocale().language(), QLocale::English);
    // Qt's own source texts are English, so the text asked for comes back as it is.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
    // The pictures that hold text come in English; the others stay.
    for (int picture : {223, 224, 225, 376, 377, 378, 379, 380, 381}) {
        EXPECT_EQ(SkinImage(picture), QImage(QString(":/skin/en/%1.png").arg(picture)));
        // Two missing pictures would compare equal above as null images. This check and the size
        // check below catch that, and also an English picture that is only a copy of the Korean
        // one or would not fit its place.
        EXPECT_NE(SkinImage(picture), QImage(QString(":/skin/%1.png").arg(picture))) << picture;
        EXPECT_EQ(SkinImage(picture).size(), QImage(QString(":/skin/%1.png").arg(picture)).size());
    }
    EXPECT_EQ(SkinImage(197), QImage(":/skin/197.png"));
}

} // namespace
} // namespace tovra
