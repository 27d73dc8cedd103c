// The map panel without the online tile source: the user's map file served through the
// viewer's own scheme, and the tiles the web view keeps on disk from earlier views. Real web
// view; pictures of the panel are probed where the known tiles lie.
#include "app/playbackwords.h"
#include "playback/bbmapdlg.h"
#include "playback/connectivity.h"
#include "playback/tilescheme.h"
#include "support/testenv.h"
#include "support/tilefixture.h"
#include "support/webpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

// The scheme must be known before the QApplication of the test main is made.
const bool g_schemeRegistered = [] {
    RegisterTileScheme();
    return true;
}();

using test::Eval;
using test::WaitLoaded;

// Waits until the map's tile layer has nothing left to load.
bool WaitTilesSettled(QWebEngineView* view)
{
    return QTest::qWaitFor(
        [&] {
            return Eval(view,
                        "typeof tiles === 'object' && !tiles.layer._loading && "
                        "document.querySelectorAll('.leaflet-tile').length > 0 ? 'yes' : 'no'") ==
                   "yes";
        },
        20000);
}

// What the panel shows on screen.
QImage Shot(QWidget& panel)
{
    QTest::qWait(400); // the tiles fade in
    return panel.screen()->grabWindow(panel.winId()).toImage();
}

QColor At(const QImage& shot, QPoint p)
{
    return shot.pixelColor(p);
}

class TileMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_schemeRegistered);
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath("world.mbtiles");
        ASSERT_TRUE(test::WriteTileFile(m_file));
    }
    void TearDown() override { SetForcedOnline(std::nullopt); }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(TileMap, TheMapFileDrawsTheMapOfflineThroughTheViewersScheme)
{
    SetForcedOnline(false);
    BBMapDlg map(test::ProgramDir() + "/", MapSources{m_file, {}, {}});
    map.resize(305, 253);
    map.show();
    map.FitBrowser();
    EXPECT_EQ(map.tileFileStatus(), TileFileStatus::Ok);
    EXPECT_EQ(map.shownPage(), kMapPageMap);
    EXPECT_EQ(map.shownSource(), MapSource::File);
    ASSERT_TRUE(WaitLoaded(map.browser(), "map.htm"));
    ASSERT_TRUE(WaitTilesSettled(map.browser()));
    ASSERT_NE(map.tileHandler(), nullptr);
    for (const char* tile : {"1/0/0", "1/1/0", "1/0/1", "1/1/1"})
        EXPECT_TRUE(map.tileHandler()->requested().contains(tile)) << tile;

    // Zoom 1 around latitude 0, longitude 0: the four quarters of the world meet in the
    // middle of the panel.
    const QPoint mid(305 / 2, 253 / 2);
    QImage shot = Shot(map);
    const struct {
        QPoint offset;
        int tile;
    } zoom1[] = {{{-60, -50}, 0}, {{60, -50}, 1}, {{-60, 50}, 2}, {{60, 50}, 3}};
    for (const auto& probe : zoom1)
        EXPECT_TRUE(test::Near(At(shot, mid + probe.offset), test::KnownTiles()[probe.tile].colour))
            << probe.tile << " " << At(shot, mid + probe.offset).name().toStdString();
    EXPECT_EQ(Eval(map.browser(), "document.getElementById('missing').hidden"), "true");
    // The picture of the panel for the documentation, with the position marker in the middle.
    map.CallDrawCurrent("0.000000", "0.000000");
    if (!test::TestBinaryDir().isEmpty())
        Shot(map).save(test::TestBinaryDir() + "/map-panel-tile-file.png");

    // Zoom 2 (a user's press on the zoom button): the JPEG tiles of the middle, none missing.
    Eval(map.browser(), "document.querySelector('.leaflet-control-zoom-in').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Eval(map.browser(), "map.getZoom()") == "2"; }, 5000));
    ASSERT_TRUE(WaitTilesSettled(map.browser()));
    EXPECT_TRUE(map.tileHandler()->requested().contains("2/1/1"));
    shot = Shot(map);
    for (const auto& probe : zoom1)
        EXPECT_TRUE(
            test::Near(At(shot, mid + probe.offset), test::KnownTiles()[4 + probe.tile].colour))
            << probe.tile << " " << At(shot, mid + probe.offset).name().toStdString();
    EXPECT_EQ(Eval(map.browser(), "document.getElementById('missing').hidden"), "true");

    // Driving off the area the file covers at zoom 2 says so over the map.
    map.CallDrawCurrent("60.000000", "-150.000000");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Eval(map.browser(), "document.getElementById('missing').hidden") == "false"; },
        10000));
    EXPECT_EQ(Eval(map.browser(), "document.getElementById('missing').textContent"),
              "지도 파일에 이 지역의 지도가 없습니다.");
    if (!test::TestBinaryDir().isEmpty())
        Shot(map).save(test::TestBinaryDir() + "/map-panel-missing-tiles.png");
    EXPECT_TRUE(map.tileHandler()->requested().contains("2/0/0"));
    // And coming back clears the line.
    map.CallDrawCurrent("0.000000", "0.000000");
    Eval(map.browser(), "map.setView([0, 0], 2, {animate: false})");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Eval(map.browser(), "document.getElementById('missing').hidden") == "true"; },
        10000));
}

TEST_F(TileMap, ABrokenMapFileIsToldAndTheMapFallsBackToTheOnlineAndOfflinePages)
{
    const QString text = m_dir.filePath("text.mbtiles");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const QString wrongTable = m_dir.filePath("wrong-table.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(wrongTable, test::TileFileFlaw::WrongTable));
    const QString notPicture = m_dir.filePath("not-a-picture.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(notPicture, test::TileFileFlaw::NotAPicture));
    const struct {
        QString path;
        TileFileStatus status;
    } cases[] = {
        {m_dir.filePath("gone.mbtiles"), TileFileStatus::Missing},
        {text, TileFileStatus::Malformed},
        {wrongTable, TileFileStatus::Malformed},
        {notPicture, TileFileStatus::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SetForcedOnline(false);
        BBMapDlg map(test::ProgramDir() + "/", MapSources{c.path, {}, {}});
        map.resize(305, 253);
        map.show();
        EXPECT_EQ(map.tileFileStatus(), c.status);
        EXPECT_FALSE(TileFileMessage(c.status).isEmpty());
        EXPECT_EQ(map.tileHandler(), nullptr);
        EXPECT_EQ(map.shownPage(), kMapPageNotConnected);
        EXPECT_TRUE(WaitLoaded(map.browser(), "mapNotConect.htm"));
        SetForcedOnline(true);
        map.ShowMapPage(kMapPageMap);
        EXPECT_EQ(map.shownPage(), kMapPageMap);
        EXPECT_EQ(map.shownSource(), MapSource::Online);
        EXPECT_FALSE(map.browser()->url().hasQuery());
    }
}

TEST_F(TileMap, WithAMapFileTheNoGpsPageStaysAndTheMapPageComesBackOffline)
{
    SetForcedOnline(false);
    BBMapDlg map(test::ProgramDir() + "/", MapSources{m_file, {}, {}});
    map.ShowMapPage(kMapPageNoGpsData);
    EXPECT_EQ(map.shownPage(), kMapPageNoGpsData);
    const int navigations = map.navigations();
    map.ShowMapPage(kMapPageMap);
    map.ShowMapPage(kMapPageMap);
    EXPECT_EQ(map.shownPage(), kMapPageMap);
    EXPECT_EQ(map.navigations(), navigations + 1);
}

// A tile server on the loopback that answers every request with one picture, for as long as
// it listens.
class LoopbackTileServer : public QObject
{
public:
    explicit LoopbackTileServer(QColor colour) : m_picture(test::TilePicture(colour, "PNG"))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    ++m_answered;
                    // Stored by the web view but never fresh: offline it must still be used.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                             "Cache-Control: no-cache\r\nAccess-Control-Allow-Origin: *\r\n"
                             "Content-Length: " +
                             QByteArray::number(m_picture.size()) +
                             "\r\nConnection: close\r\n\r\n");
                    s->write(m_picture);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return m_server.listen(QHostAddress::LocalHost); }
    void Stop() { m_server.close(); }
    QString Template() const
    {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_server.serverPort());
    }
    int answered() const { return m_answered; }

private:
    QTcpServer m_server;
    QByteArray m_picture;
    int m_answered = 0;
};

TEST_F(TileMap, TilesShownOnceOnlineAreKeptOnDiskAndShownAgainOfflineAfterARestart)
{
    const QColor colour(40, 170, 90);
    LoopbackTileServer server(colour);
    ASSERT_TRUE(server.Listen());
    const QString cache = m_dir.filePath("map-cache");
    QDir().mkpath(cache);
    const QString address = server.Template(); // the port is gone once the server stops
    const MapSources sources{{}, cache, address};
    {
        SetForcedOnline(true);
        BBMapDlg map(test::ProgramDir() + "/", sources);
        map.resize(305, 253);
        map.show();
        map.FitBrowser();
        EXPECT_EQ(map.shownSource(), MapSource::Online);
        ASSERT_TRUE(WaitLoaded(map.browser(), "map.htm"));
        ASSERT_TRUE(WaitTilesSettled(map.browser()));
        EXPECT_GT(server.answered(), 0);
        EXPECT_TRUE(test::Near(At(Shot(map), QPoint(150, 126)), colour));
        // A connection that drops while the map is shown hands the map to the kept tiles.
        server.Stop();
        SetForcedOnline(false);
        const int navigations = map.navigations();
        map.ShowMapPage(kMapPageMap);
        EXPECT_EQ(map.shownPage(), kMapPageMap);
        EXPECT_EQ(map.shownSource(), MapSource::Kept);
        EXPECT_EQ(map.navigations(), navigations + 1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Eval(map.browser(), "location.search.indexOf('source=kept') > 0 && "
                                           "document.readyState") == "complete";
            },
            20000));
        EXPECT_TRUE(WaitTilesSettled(map.browser()));
        EXPECT_TRUE(test::Near(At(Shot(map), QPoint(150, 126)), colour));
    }

    SetForcedOnline(false);
    // Without anything kept the offline page is shown, as ever.
    {
        const QString empty = m_dir.filePath("empty-cache");
        QDir().mkpath(empty);
        BBMapDlg map(test::ProgramDir() + "/", MapSources{{}, empty, address});
        EXPECT_FALSE(map.HasKeptTiles());
        EXPECT_EQ(map.shownPage(), kMapPageNotConnected);
    }
    // A process started afresh finds them on disk.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOVRA_KEPT_TILES_CACHE", cache);
    env.insert("TOVRA_KEPT_TILES_ADDRESS", address);
    env.insert("TOVRA_KEPT_TILES_COLOUR", colour.name());
    QProcess restart;
    restart.setProcessEnvironment(env);
    restart.setProcessChannelMode(QProcess::MergedChannels);
    restart.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=TileMapAfterRestart.*"});
    ASSERT_TRUE(restart.waitForFinished(240000));
    const QByteArray output = restart.readAll();
    EXPECT_EQ(restart.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run by the test above in a process of its own, after the first process kept the tiles.
TEST(TileMapAfterRestart, ShowsTheKeptTilesOfflineAndSaysWhereNoneWereKept)
{
    const QString cache = qEnvironmentVariable("TOVRA_KEPT_TILES_CACHE");
    if (cache.isEmpty())
        GTEST_SKIP() << "started by TileMap.TilesShownOnce... in a process of its own";
    const QColor colour(qEnvironmentVariable("TOVRA_KEPT_TILES_COLOUR"));
    SetForcedOnline(false);
    BBMapDlg map(test::ProgramDir() + "/",
                 MapSources{{}, cache, qEnvironmentVariable("TOVRA_KEPT_TILES_ADDRESS")});
    map.resize(305, 253);
    map.show();
    map.FitBrowser();
    EXPECT_TRUE(map.HasKeptTiles());
    EXPECT_EQ(map.shownPage(), kMapPageMap);
    EXPECT_EQ(map.shownSource(), MapSource::Kept);
    ASSERT_TRUE(WaitLoaded(map.browser(), "map.htm"));
    ASSERT_TRUE(WaitTilesSettled(map.browser()));
    // The kept tiles fade in; a slow machine paints them a while after they settled.
    QImage shot = Shot(map);
    for (int k = 0; k < 20 && !test::Near(At(shot, QPoint(150, 126)), colour); ++k)
        shot = Shot(map);
    EXPECT_TRUE(test::Near(At(shot, QPoint(150, 126)), colour))
        << At(shot, QPoint(150, 126)).name().toStdString();
    EXPECT_EQ(Eval(map.browser(), "document.getElementById('missing').hidden"), "true");
    // An area never shown says that it was not kept.
    map.CallDrawCurrent("-33.856800", "151.215300");
    Eval(map.browser(), "map.setView([-33.8568, 151.2153], 12, {animate: false})");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Eval(map.browser(), "document.getElementById('missing').hidden") == "false"; },
        15000));
    EXPECT_EQ(Eval(map.browser(), "document.getElementById('missing').textContent"),
              "이 지역의 지도가 저장되어 있지 않습니다.");
    SetForcedOnline(std::nullopt);
}

} // namespace
} // namespace tovra
