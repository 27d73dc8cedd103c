// The review tools through the real window on the demo card: evidence stills of both
// channels, the event marks of an event recording and the key that jumps to them, the GPX
// and KML files of the lists' menus read back by gpsbabel, and a click on the day's route
// on the map that opens another recording at that moment.
#include "app/dunixdlg.h"
#include "app/reviewtools.h"
#include "catalogue/kuvbinding.h"
#include "catalogue/skinlistctrl.h"
#include "export/savecommand.h"
#include "playback/bbmapdlg.h"
#include "playback/dayroute.h"
#include "playback/eventmarks.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "skin/bitmapslider.h"
#include "skin/keytable.h"
#include "skin/skinbutton.h"
#include "support/testenv.h"
#include "support/webpage.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

constexpr char kDrive1530[] = "20161231_153000_N.avi";
constexpr char kEvent[] = "20161231_153212_E.avi";
constexpr char kParkedNoGps[] = "20161231_164500_P.avi";

class ReviewWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        qputenv("XDG_PICTURES_DIR", pictures.path().toUtf8());
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        dlg->OpenCardFolder(*card);
    }
    void TearDown() override
    {
        dlg.reset();
        qunsetenv("XDG_PICTURES_DIR");
    }

    bool Open(const QString& name) { return OpenByName(name); }
    int RowOf(const QString& name) const
    {
        for (int r = 0; r < dlg->lists().FileCount(); ++r)
            if (dlg->lists().FileText(r, 3) == name)
                return r;
        return -1;
    }
    void PressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg->windowHandle(), &press);
        QCoreApplication::sendEvent(dlg->windowHandle(), &release);
    }

    QTemporaryDir pictures, out;
};

// With TOVRA_SHOTS_DIR set, the screen under the window is written there as name.png (the
// README's pictures are made this way).
void Shot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TOVRA_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(1500); // the map page paints on its own schedule
    const QRect r = window->frameGeometry();
    window->screen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(dir + "/" + name + ".png");
}

// The width and height of every video stream of a file, as ffprobe reads them.
QList<QSize> StreamSizes(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path});
    probe.waitForFinished(30000);
    QList<QSize> sizes;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() == 2)
            sizes << QSize(f[0].toInt(), f[1].toInt());
    }
    return sizes;
}

// The stream sizes of the recording as the library's playable copy holds them: the player
// reads the card in place, so the copy is made here, into a folder of the test's own.
QList<QSize> CopiedStreamSizes(const QString& card, const QString& name)
{
    QTemporaryDir copies;
    KuvBinding kuv;
    if (!kuv.Load((test::ProgramDir() + "/").toStdString()) ||
        !kuv.Open(QFile::encodeName(card).constData()))
        return {};
    kuv.Set_Pcfolder(QFile::encodeName(copies.path() + "/").constData());
    std::vector<uint8_t> gsensor(kTelemetryBufferSize), gps(kTelemetryBufferSize);
    kuv.Make_Play_File(name.toStdString().c_str(), gsensor.data(), gps.data());
    return StreamSizes(copies.filePath(name));
}

TEST_F(ReviewWindow, F1AndQuestionMarkShowOneKeyTable)
{
    EXPECT_EQ(dlg->review().keyTable(), nullptr);
    PressKey(Qt::Key_F1);
    KeyTable* table = dlg->review().keyTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(table->isModal()); // the window goes on playing and taking its keys
    EXPECT_EQ(table->windowTitle(), "키 목록");
    // '?' is typed with Shift on most keyboards; it raises the same window.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Question, Qt::ShiftModifier, "?");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Question, Qt::ShiftModifier, "?");
    QCoreApplication::sendEvent(dlg->windowHandle(), &press);
    QCoreApplication::sendEvent(dlg->windowHandle(), &release);
    EXPECT_EQ(dlg->review().keyTable(), table);
    QTest::mouseClick(table->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return dlg->review().keyTable() == nullptr; }, 5000));
}

TEST_F(ReviewWindow, StillsOfBothChannelsAtTheStreamsSizeWithTheStamp)
{
    ASSERT_TRUE(Open(kDrive1530));
    ASSERT_TRUE(WaitFor([&] { return dlg->player().GetPositionMs() > 2500; }));
    dlg->OnPlayPause();
    WaitOpen();
    ASSERT_EQ(dlg->playState(), -1);
    // Played from the card: no copy in the working folder.
    EXPECT_TRUE(dlg->playSource().IsCard());
    EXPECT_TRUE(dlg->tempFile().isEmpty());
    const QList<QSize> sizes = CopiedStreamSizes(*card, dlg->fileName());
    ASSERT_EQ(sizes.size(), 2);

    // The stills are made aside; the window answers once they are written.
    QSignalSpy saved(&dlg->review(), &ReviewTools::stillsSaved);
    PressKey(Qt::Key_S);
    ASSERT_TRUE(WaitFor([&] { return saved.count() == 1; }, 30000));
    const QString folder = pictures.path() + "/TOVRA";
    QStringList files = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(dlg->review().banner().contains(folder));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QImage still(folder + "/" + files[k]);
        EXPECT_TRUE(files[k].endsWith(k == 0 ? "_A.png" : "_B.png"));
        EXPECT_EQ(still.size(), sizes[k]);
        // The stamp: a dark box in the lower left corner with white writing in it.
        const int h = std::max(18, still.height() / 20);
        int white = 0, dark = 0;
        for (int y = still.height() - h; y < still.height(); ++y)
            for (int x = 0; x < still.width() / 3; ++x) {
                const QColor c = still.pixelColor(x, y);
                white += c.red() > 220 && c.green() > 220 && c.blue() > 220;
                dark += c.red() < 50 && c.green() < 50 && c.blue() < 50;
            }
        EXPECT_GT(white, 30);
        EXPECT_GT(dark, still.width() / 3 * h / 4);
    }

    if (!qEnvironmentVariable("TOVRA_SHOTS_DIR").isEmpty())
        QImage(folder + "/" + files[0])
            .scaledToWidth(720, Qt::SmoothTransformation)
            .save(qEnvironmentVariable("TOVRA_SHOTS_DIR") + "/review-still.png");

    // A second save at the same moment keeps the first pictures and adds two new ones.
    ASSERT_TRUE(dlg->review().SaveStills());
    ASSERT_TRUE(WaitFor([&] { return saved.count() == 2; }, 30000));
    const QStringList second = saved.at(1).at(0).toStringList();
    EXPECT_EQ(second.size(), 2);
    EXPECT_EQ(QDir(folder).entryList({"*.png"}, QDir::Files).size(), 4);
    for (const QString& f : files)
        EXPECT_FALSE(second.contains(folder + "/" + f));
    // Frame step while paused: the position moves by a picture, and the slider, the elapsed
    // label and the G-sensor cursor follow it.
    auto* slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
    auto* graph = static_cast<CGraphStatic*>(dlg->control(IDC_GRAPH_GSENSOR));
    const int64_t p0 = int64_t(dlg->player().GetPositionMs());
    for (int key : {Qt::Key_Period, Qt::Key_Period, Qt::Key_Period}) {
        PressKey(key);
        QTest::qWait(50);
    }
    const int64_t p3 = int64_t(dlg->player().GetPositionMs());
    EXPECT_GT(p3, p0);
    EXPECT_LT(p3 - p0, 3 * 100 + 1); // three pictures at 10 or more a second
    EXPECT_EQ(int64_t(slider->GetPos()), std::min<int64_t>(p3, slider->GetRangeMax()));
    const GsensorSample* sample = dlg->gsensorTrack().Find(p3);
    ASSERT_TRUE(sample);
    EXPECT_EQ(graph->cursorTime(), sample->time);
    PressKey(Qt::Key_Comma);
    EXPECT_LT(int64_t(dlg->player().GetPositionMs()), p3);
    EXPECT_EQ(dlg->playState(), -1);

    // The speed goes on with the next recording: 4x, muted.
    PressKey(Qt::Key_BracketRight);
    PressKey(Qt::Key_BracketRight);
    EXPECT_EQ(dlg->review().speed(), 4.0);
    dlg->OnNext();
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    EXPECT_NE(dlg->fileName(), QString(kDrive1530));
    EXPECT_EQ(dlg->player().GetPlaybackSpeed(), 4.0);
    EXPECT_EQ(dlg->player().IsSoundMuted(), std::optional<bool>(true));
    EXPECT_EQ(dlg->review().cornerMark(), QString("4x"));
    PressKey(Qt::Key_Backslash);
    EXPECT_EQ(dlg->player().GetPlaybackSpeed(), 1.0);
    EXPECT_EQ(dlg->player().IsSoundMuted(), std::optional<bool>(false));
}

TEST_F(ReviewWindow, EventMarksOfTheEventRecordingAndTheKeyThatJumpsThere)
{
    ASSERT_TRUE(Open(kEvent));
    const std::vector<uint32_t> marks = dlg->review().marks();
    auto* slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
    // The card's event: a bump 12 s into the 30 s recording; the samples are spread over
    // the slider's range.
    ASSERT_EQ(marks.size(), 1u);
    const double expected = 12.0 / 30.0 * slider->GetRangeMax();
    EXPECT_NEAR(double(marks[0]), expected, 400.0);

    dlg->OnPlayPause(); // paused at the start
    WaitOpen();
    ASSERT_EQ(dlg->playState(), -1);
    PressKey(Qt::Key_M);
    ASSERT_TRUE(WaitFor([&] {
        return std::abs(int64_t(dlg->player().GetPositionMs()) - int64_t(marks[0])) < 150;
    }));
    auto* graph = static_cast<CGraphStatic*>(dlg->control(IDC_GRAPH_GSENSOR));
    EXPECT_NEAR(double(graph->cursorTime()), double(marks[0]), 200.0);
    EXPECT_EQ(dlg->playState(), -1);

    // The mark over the graph and over the slider.
    auto markAt = [](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - kEventMarkColour.red()) < 30 &&
               std::abs(c.green() - kEventMarkColour.green()) < 30 &&
               std::abs(c.blue() - kEventMarkColour.blue()) < 30;
    };
    const QImage graphShot = graph->grab().toImage();
    const int gx = GraphGeometry::kLeft + int(marks[0] * GraphGeometry::kPixelsPerMs);
    EXPECT_TRUE(markAt(graphShot, gx, GraphGeometry::kTop - 3));
    const QImage sliderShot = slider->grab().toImage();
    const int sx = slider->Metrics().PosToPixel(int(marks[0]));
    EXPECT_TRUE(markAt(sliderShot, sx, 0) || markAt(sliderShot, sx, sliderShot.height() - 1));

    // 2x: the banner and the corner mark over the video.
    PressKey(Qt::Key_BracketRight);
    EXPECT_EQ(dlg->review().speed(), 2.0);
    EXPECT_EQ(dlg->review().banner(), QString("재생 속도 2x"));
    EXPECT_EQ(dlg->review().cornerMark(), QString("2x"));
    Shot(dlg.get(), "review-marks-speed");
    PressKey(Qt::Key_Backslash);
    EXPECT_EQ(dlg->review().speed(), 1.0);
    EXPECT_TRUE(dlg->review().cornerMark().isEmpty());

    // No mark after the last one: the key leaves the position where it is.
    const uint64_t before = dlg->player().GetPositionMs();
    EXPECT_FALSE(dlg->review().JumpToNextMark());
    EXPECT_EQ(dlg->player().GetPositionMs(), before);

    // The next recording brings its own marks: the parked car's knock 3 s into 8 s.
    ASSERT_TRUE(Open(kParkedNoGps));
    ASSERT_EQ(dlg->review().marks().size(), 1u);
    EXPECT_NEAR(double(dlg->review().marks()[0]), 3.0 / 8.0 * slider->GetRangeMax(), 400.0);
}

struct BabelCount {
    int points = -1;
    int tracks = -1;
};

BabelCount Babel(const QString& format, const QString& path)
{
    BabelCount count;
    QProcess csv;
    csv.start("gpsbabel", {"-t", "-i", format, "-f", path, "-o", "unicsv", "-F", "-"});
    if (csv.waitForFinished(60000) && csv.exitCode() == 0)
        count.points = int(csv.readAllStandardOutput().trimmed().count('\n'));
    QProcess gpx;
    gpx.start("gpsbabel", {"-t", "-i", format, "-f", path, "-o", "gpx", "-F", "-"});
    if (gpx.waitForFinished(60000) && gpx.exitCode() == 0)
        count.tracks = int(gpx.readAllStandardOutput().count("<trk>"));
    return count;
}

int ValidFixes(const GpsTrack& track)
{
    int n = 0;
    for (int i = 0; i < track.RecordCount(); ++i) {
        GpsFix fix;
        const GpsRecord& r = track.Record(i);
        n += ParseRmc(r.text, int(r.length), fix, 0) == 1 && fix.valid == 1;
    }
    return n;
}

TEST_F(ReviewWindow, ListMenusSaveTheRecordingsAndTheDaysTrack)
{
    QString asked;
    QString answer;
    dlg->review().setChooseSaveFile([&](QWidget*, const QString& suggested, const QString&) {
        asked = suggested;
        return answer;
    });
    ASSERT_TRUE(Open(kDrive1530));
    const int valid = ValidFixes(dlg->gpsTrack());
    ASSERT_GT(valid, 10);

    // A recording row: GPX, the suffix added to a name given without it.
    answer = out.path() + "/drive";
    std::unique_ptr<QMenu> menu(dlg->review().FileRowMenu(RowOf(kDrive1530)));
    ASSERT_TRUE(menu);
    menu->actions()[0]->trigger();
    // The chooser starts in its folder with the recording's name; the window says where
    // the file went.
    EXPECT_EQ(asked, QDir(ChooserStartFolder()).filePath("20161231_153000_N.gpx"));
    ASSERT_TRUE(QFile::exists(out.path() + "/drive.gpx"));
    EXPECT_EQ(notices,
              QStringList{"경로 저장|경로를 저장했습니다.\r\n" + out.path() + "/drive.gpx"});
    const BabelCount one = Babel("gpx", out.path() + "/drive.gpx");
    EXPECT_EQ(one.points, valid);
    EXPECT_EQ(one.tracks, 1);

    // The date row: KML, one placemark track per recording with GPS.
    answer = out.path() + "/day.kml";
    menu.reset(dlg->review().DateRowMenu(0));
    ASSERT_TRUE(menu);
    menu->actions()[1]->trigger();
    ASSERT_TRUE(QFile::exists(answer));
    EXPECT_EQ(notices.last(), "경로 저장|경로를 저장했습니다.\r\n" + answer);
    notices.clear();
    const int routes = int(dlg->review().dayRoute()->routes().size());
    EXPECT_GE(routes, 3);
    EXPECT_EQ(Babel("kml", answer).tracks, routes);

    // The chooser cancelled: nothing written, nothing said. A recording without GPS: said.
    answer.clear();
    menu.reset(dlg->review().FileRowMenu(RowOf(kDrive1530)));
    menu->actions()[1]->trigger();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
    for (int h = 0; h < dlg->lists().HourCount(); ++h)
        if (dlg->lists().HourText(h) == "16")
            Q_EMIT dlg->lists().hourClicked(h);
    ASSERT_GE(RowOf(kParkedNoGps), 0);
    answer = out.path() + "/none.gpx";
    EXPECT_FALSE(dlg->review().SaveRecordingTrack(RowOf(kParkedNoGps), TrackFormat::Gpx));
    EXPECT_EQ(notices, QStringList{"경로 저장|저장할 GPS 기록이 없습니다."});
    EXPECT_FALSE(QFile::exists(answer));
}

TEST_F(ReviewWindow, RightClickOnARowSelectsNothing)
{
    auto* list = static_cast<CSkinListCtrl*>(dlg->control(IDC_FILE_LIST));
    if (!list)
        list = dlg->findChild<CSkinListCtrl*>(QString::number(IDC_FILE_LIST));
    ASSERT_TRUE(list);
    ASSERT_GE(list->GetItemCount(), 2);
    const int before = dlg->lists().HighlightedFile();
    bool shown = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = qobject_cast<QMenu*>(popup) != nullptr;
            popup->close();
        }
    });
    const QRect second = list->visualRect(list->Model()->index(1, 1));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg->lists().HighlightedFile(), before);
    EXPECT_EQ(list->GetSelectedRow(), before);
}

using test::Eval;

// Where a point of the day's routes is in the map view, "x,y", once it can be clicked: the
// view holds the page the map panel shows (a page that is still being replaced, or a map
// still zooming, puts the route elsewhere a moment later) and a route's line is drawn
// there. Empty otherwise.
QString RoutePointOnScreen(BBMapDlg* map, const RoutePoint& point)
{
    const QString script =
        QString("(function(){var r=window.TovraDayRoute;"
                "if(!r||!location.pathname.endsWith('/%1')||r.map._animatingZoom||"
                "(document.body.getAttribute('data-day-routes')|0)<3)return '';"
                "var b=r.map.getContainer().getBoundingClientRect();"
                "var p=r.map.latLngToContainerPoint([%2,%3]);"
                "var x=Math.round(b.left+p.x),y=Math.round(b.top+p.y);"
                "var e=document.elementFromPoint(x,y);"
                "return e&&e.closest&&e.closest('.leaflet-tovraDay-pane')?x+','+y:'';})()")
            .arg(BBMapDlg::PageFile(map->shownPage()))
            .arg(point.latitude, 0, 'f', 7)
            .arg(point.longitude, 0, 'f', 7);
    return Eval(map->browser(), script);
}

TEST_F(ReviewWindow, ClickOnAnotherRecordingsRouteOpensItAtThatMoment)
{
    for (const char* online : {"0", "1"}) {
        SCOPED_TRACE(online);
        qputenv("TOVRA_ONLINE", online);
        ASSERT_TRUE(Open(kDrive1530));
        BBMapDlg* map = dlg->mapPanel();
        QWebEngineView* view = map->browser();
        ASSERT_TRUE(WaitFor([&] { return map->isVisible() && map->shownPage() != 0; }));
        dlg->OnPlayPause(); // keep the map still while the point is found
        WaitOpen();

        // A point 20 s into the event recording.
        const auto& routes = dlg->review().dayRoute()->routes();
        const auto route = std::find_if(routes.begin(), routes.end(),
                                        [](const DayRouteTrack& r) { return r.name == kEvent; });
        ASSERT_NE(route, routes.end());
        const auto point =
            std::min_element(route->points.begin(), route->points.end(), [](auto& a, auto& b) {
                return std::abs(a.seconds - 20) < std::abs(b.seconds - 20);
            });
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        // The page runs in the web engine's own process: where the point is, is asked again
        // before every click, and a click that the page has not taken is given again, as a
        // user would.
        bool opened = false;
        QString where;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            ASSERT_TRUE(WaitFor([&] {
                where = RoutePointOnScreen(map, *point);
                return !where.isEmpty();
            })) << "page "
                << map->shownPage();
            const QStringList xy = where.split(',');
            const QPoint at(xy[0].toInt(), xy[1].toInt());
            ASSERT_TRUE(view->rect().contains(at)) << where.toStdString();
            QTest::mouseMove(target, at);
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            opened = WaitFor([&] { return dlg->fileName() == kEvent && !dlg->opening(); }, 8000);
        }
        ASSERT_TRUE(opened) << where.toStdString();
        if (QByteArray(online) == "1")
            Shot(dlg.get(), "review-day-route");
        EXPECT_EQ(dlg->playState(), 1);
        EXPECT_NEAR(double(dlg->player().GetPositionMs()) / 1000.0, point->seconds, 4.0);
        EXPECT_EQ(dlg->review().dayRoute()->openRecording(), QString(kEvent));
        dlg->OnStop();
    }
}

} // namespace
} // namespace tovra
