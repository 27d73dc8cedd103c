// The viewer's command line: the card folder or recording file to list at start, as a
// user types it or as a file manager hands it over, and where the installed program finds
// its map pages.
#include "app/folders.h"
#include "app/options.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

struct CommandLine {
    QStringList arguments; // after the program's name
    QString card;
    bool help;
    bool failed;
};

class CommandLineCase : public ::testing::TestWithParam<CommandLine>
{
};

TEST_P(CommandLineCase, GivesTheCardOrAnError)
{
    const CommandLine& c = GetParam();
    const Options o = Options::Parse(QStringList{"tovra-viewer"} + c.arguments);
    EXPECT_EQ(o.cardFolder, c.card);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(!o.error.isEmpty(), c.failed) << o.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineCase,
    ::testing::Values(
        CommandLine{{}, "", false, false},
        CommandLine{{"--card", "/media/u/CARD"}, "/media/u/CARD", false, false},
        CommandLine{{"--card=/media/u/CARD"}, "/media/u/CARD", false, false},
        // What a file manager hands over for a folder or a recording file.
        CommandLine{{"/media/u/CARD"}, "/media/u/CARD", false, false},
        CommandLine{
            {"/home/u/20161231_153000_N.kuv"}, "/home/u/20161231_153000_N.kuv", false, false},
        // Qt's own options and their values are not taken for a card.
        CommandLine{{"-platform", "offscreen", "/media/u/CARD"}, "/media/u/CARD", false, false},
        CommandLine{{"-style", "fusion"}, "", false, false},
        CommandLine{{"--help"}, "", true, false},
        // Only one card at a time.
        CommandLine{{"/media/u/A", "/media/u/B"}, "/media/u/A", false, true},
        CommandLine{{"--card", "/media/u/A", "/media/u/B"}, "/media/u/A", false, true},
        CommandLine{{"--card"}, "", false, true}, CommandLine{{"--card="}, "", false, true},
        CommandLine{{"--bogus"}, "", false, true}));

// Both programs answer --help on standard output with success, --version with the build's
// version, and a wrong command line on standard error with status 2.
TEST(CommandLine, BothProgramsAnswerHelpAndVersion)
{
    const QString version = qEnvironmentVariable("TOVRA_VERSION");
    ASSERT_FALSE(version.isEmpty());
    struct Run {
        const char* program;
        QStringList arguments;
        int status;
        const char* out; // what standard output starts with; empty: nothing
        bool err;        // something on standard error
    };
    const QByteArray viewerVersion = "tovra-viewer " + version.toUtf8() + "\n";
    const QByteArray toolVersion = "kuvcard " + version.toUtf8() + "\n";
    const Run runs[] = {
        {"tovra-viewer", {"--help"}, 0, "Usage: tovra-viewer", false},
        {"tovra-viewer", {"--version"}, 0, viewerVersion.constData(), false},
        {"tovra-viewer", {"--bogus"}, 2, "", true},
        {"kuvcard", {"--help"}, 0, "usage:\n  kuvcard", false},
        {"kuvcard", {"-h"}, 0, "usage", false},
        {"kuvcard", {"--version"}, 0, toolVersion.constData(), false},
        {"kuvcard", {}, 2, "", true},
        {"kuvcard", {"bogus", "card"}, 2, "", true},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(QString("%1 %2").arg(r.program, r.arguments.join(' ')).toStdString());
        QProcess p;
        p.start(test::ProgramDir() + "/" + r.program, r.arguments);
        ASSERT_TRUE(p.waitForFinished(20000));
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), r.status);
        if (*r.out)
            EXPECT_TRUE(out.startsWith(r.out)) << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(!err.isEmpty(), r.err) << err.toStdString();
    }
}

TEST(CommandLine, CameraClockOffset)
{
    const struct {
        QStringList arguments;
        std::optional<int> offset;
        bool failed;
    } cases[] = {
        {{}, std::nullopt, false},
        {{"--camera-utc-offset", "540"}, 540, false},
        {{"--camera-utc-offset", "-300", "/media/u/CARD"}, -300, false},
        {{"--camera-utc-offset=330"}, 330, false},
        {{"--camera-utc-offset=0"}, 0, false},
        {{"--camera-utc-offset", "-840"}, -840, false},
        {{"--camera-utc-offset", "841"}, std::nullopt, true},
        {{"--camera-utc-offset", "9.5"}, std::nullopt, true},
        {{"--camera-utc-offset", "9,5"}, std::nullopt, true},
        {{"--camera-utc-offset="}, std::nullopt, true},
        {{"--camera-utc-offset"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Options o = Options::Parse(QStringList{"tovra-viewer"} + c.arguments);
        EXPECT_EQ(o.cameraUtcOffset, c.offset);
        EXPECT_EQ(!o.error.isEmpty(), c.failed) << o.error.toStdString();
    }
    EXPECT_NE(QString(Options::HelpText()).indexOf("--camera-utc-offset"), -1);
}

TEST(MapPagesBase, BuildFolderThenInstalledDataFolderThenTheProgramFolder)
{
    QTemporaryDir root;
    const QString bin = root.path() + "/bin/";
    QDir().mkpath(bin);
    // Neither place holds the pages: the program folder is kept, and the map panel shows
    // what the browser shows for a missing page.
    EXPECT_EQ(MapPagesBase(bin), bin);
    QDir().mkpath(root.path() + "/share/tovra-viewer/TOVRA_gps");
    EXPECT_EQ(MapPagesBase(bin), root.path() + "/share/tovra-viewer/");
    EXPECT_EQ(MapPagesBase(root.path() + "/bin"), root.path() + "/share/tovra-viewer/");
    QDir().mkpath(bin + "TOVRA_gps");
    EXPECT_EQ(MapPagesBase(bin), bin);
}

} // namespace
} // namespace tovra
