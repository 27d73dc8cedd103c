// Installs the built program into a temporary prefix, as `cmake --install` lays it out for
// a package, and starts the installed viewer there on the demo card: its window carries the
// program's icon and the desktop entry's class name, and it finds its library and map pages
// at their installed places and lists the card.
#include "support/democard.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace tovra
{
namespace
{

// Runs a tool to its end, for at most 120 seconds, and returns its output with the error text
// mixed in, so a failure can be shown whole. A crash gives the exit code -1, since a crashed
// process has no meaningful code of its own.
QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The install is done once for the suite and shared by the tests through the static prefix.
// SetUpTestSuite only notes whether it worked; SetUp then fails each test, so none runs against a
// partial tree.
class InstalledViewer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        int code = -1;
        const QString log = RunTool(
            qEnvironmentVariable("TOVRA_CMAKE"),
            {"--install", qEnvironmentVariable("TOVRA_BINARY_DIR"), "--prefix", prefix->path()},
            &code);
        installed = code == 0;
        if (!installed)
            std::fprintf(stderr, "%s\n", qPrintable(log));
    }
    // Deleting the QTemporaryDir also removes the installed tree from the disk.
    static void TearDownTestSuite() { delete prefix; }
    void SetUp() override { ASSERT_TRUE(installed) << "cmake --install failed"; }

    static QString Path(const QString& rel) { return prefix->path() + "/" + rel; }

    static QTemporaryDir* prefix;
    static bool installed;
};

QTemporaryDir* InstalledViewer::prefix = nullptr;
bool InstalledViewer::installed = false;

TEST_F(InstalledViewer, LaysOutTheProgramItsLibraryPagesEntryIconsAndManuals)
{
    for (const char* rel :
         {"bin/tovra-viewer", "bin/kuvcard", "lib/tovra-viewer/libKUVLib.so",
          "share/tovra-viewer/TOVRA_gps/map.htm", "share/tovra-viewer/TOVRA_gps/mapNotConect.htm",
          "share/tovra-viewer/TOVRA_gps/mapNoGPSData.htm",
          "share/applications/tovra-viewer.desktop", "share/metainfo/org.tovra.Viewer.metainfo.xml",
          "share/mime/packages/tovra-viewer.xml", "share/man/man1/tovra-viewer.1.gz",
          "share/man/man1/kuvcard.1.gz", "share/doc/tovra-viewer/copyright"})
        EXPECT_TRUE(QFileInfo(Path(rel)).isFile()) << rel;
    EXPECT_TRUE(QFileInfo(Path("bin/tovra-viewer")).isExecutable());
    // The library is the program's own: not among the programs, not a public library.
    EXPECT_FALSE(QFileInfo::exists(Path("bin/libKUVLib.so")));
    EXPECT_FALSE(QFileInfo::exists(Path("lib/libKUVLib.so")));
    // The pages use the system's Leaflet through links, with no copy of their own.
    for (const char* item : {"leaflet.js", "leaflet.css", "images"}) {
        // isSymLink() looks at the link itself, while exists() follows it. A link whose target is
        // missing passes the first check and fails the second.
        const QFileInfo link(Path("share/tovra-viewer/TOVRA_gps/") + item);
        EXPECT_TRUE(link.isSymLink()) << item;
        EXPECT_TRUE(link.exists()) << item << " points at " << link.symLinkTarget().toStdString();
    }
    // Both %1 take the same number, so 16 gives "16x16". A missing or unreadable picture loads as
    // a null image of size 0 x 0 and fails the size check.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(
            Path(QString("share/icons/hicolor/%1x%1/apps/tovra-viewer.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }
}

TEST_F(InstalledViewer, StartsOnACardWithItsWindowIconLibraryAndMapPages)
{
    const QString card = test::DemoCard();
    ASSERT_FALSE(card.isEmpty());
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", home.path());
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("QT_QPA_PLATFORM");
    env.remove("LD_LIBRARY_PATH");
    // The recordings listed, the library and the map pages found are lines of the card and
    // window categories.
    env.insert("QT_LOGGING_RULES", "tovra.card=true;tovra.window=true");
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(Path("bin/tovra-viewer"), {"--card", card});
    ASSERT_TRUE(viewer.waitForStarted(5000));

    QString output;
    QElapsedTimer t;
    t.start();
    static const QRegularExpression count(R"(file count \[(\d+)\])");
    while (!count.match(output).hasMatch() && t.elapsed() < 60000 &&
           viewer.state() == QProcess::Running) {
        viewer.waitForReadyRead(500);
        output += QString::fromUtf8(viewer.readAll());
    }
    const QRegularExpressionMatch listed = count.match(output);
    ASSERT_TRUE(listed.hasMatch()) << output.toStdString();
    EXPECT_GT(listed.captured(1).toInt(), 0) << output.toStdString();
    static const QRegularExpression library(R"(KUVLib \[(.*)\])");
    EXPECT_EQ(QDir::cleanPath(library.match(output).captured(1)),
              Path("lib/tovra-viewer/libKUVLib.so"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("map pages [" + Path("share/tovra-viewer/TOVRA_gps]")))
        << output.toStdString();
    EXPECT_FALSE(output.contains("라이브러리를 찾을 수 없습니다"));

    // The window, found by the class name the desktop entry declares.
    QString window;
    static const QRegularExpression line(
        R"(^\s*(0x[0-9a-f]+) .*\("tovra-viewer" "tovra-viewer"\)\s+1090x720)");
    while (window.isEmpty() && t.elapsed() < 60000) {
        const QStringList tree = RunTool("xwininfo", {"-root", "-tree"}).split('\n');
        for (const QString& l : tree)
            if (const auto m = line.match(l); m.hasMatch())
                window = m.captured(1);
        if (window.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(window.isEmpty()) << "no 1090 x 720 window of class tovra-viewer";
    const QString props = RunTool("xprop", {"-id", window, "WM_CLASS", "_NET_WM_ICON"});
    EXPECT_TRUE(props.contains(R"(WM_CLASS(STRING) = "tovra-viewer", "tovra-viewer")"))
        << props.toStdString();
    EXPECT_TRUE(props.contains("Icon (64 x 64)")) << props.left(300).toStdString();

    // A picture of the installed viewer with its lists, kept beside the tests.
    QThread::msleep(1500);
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(static_cast<WId>(window.toULongLong(nullptr, 16)))
                            .toImage();
    EXPECT_EQ(shot.size(), QSize(1090, 720));
    shot.save(test::TestBinaryDir() + "/installed-viewer.png");

    viewer.terminate();
    if (!viewer.waitForFinished(10000))
        viewer.kill();
}

} // namespace
} // namespace tovra
