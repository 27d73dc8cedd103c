// The picture on screen and what the window says about it. The card tool burns each
// picture's clock and speed into it with its own font; the test reads them back from the
// picture the front panel painted last and finds the elapsed label, the GPS time label, the
// speed digits, the map marker and the G-sensor cursor on that picture's fix: paused after a
// click on the slider, after a drag and a frame step, and while playing. On the demo card
// (camera on UTC+9) and on a card of a camera on UTC-5, once more on each desktop zone: the
// labels read the camera's clock whatever zone the desktop is in.
#include "app/dunixdlg.h"
#include "app/reviewtools.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "skin/bitmapslider.h"
#include "skin/tpstatic.h"
#include "support/democard.h"
#include "support/windowfixture.h"
#include "tools/kuvcard/font.h"
#include "tools/kuvcard/synth.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tovra
{
namespace
{

constexpr char kFirst[] = "20161231_153000_N.avi"; // 60 s from the start of the drive
constexpr int kFrontWidth = 640, kFrontHeight = 360;

// Which candidate text the card tool drew with its top-left corner at (x, y) at the scale:
// the one whose font pixels best match the picture's bright pixels there; empty when none
// matches closely (no such picture, or a picture half way through a change).
std::optional<std::string> ReadBurnedText(const QImage& picture, int x, int y, int scale,
                                          const std::vector<std::string>& candidates)
{
    int width = 0;
    for (const std::string& c : candidates)
        width = std::max(width, kuvcard::TextWidth(c, scale));
    const int height = kuvcard::TextHeight(scale);
    if (x < 0 || y < 0 || x + width > picture.width() || y + height > picture.height())
        return std::nullopt;
    std::vector<uint8_t> drawn(size_t(width * height));
    std::optional<std::string> best;
    int bestMiss = width * height;
    for (const std::string& c : candidates) {
        std::fill(drawn.begin(), drawn.end(), 0);
        kuvcard::DrawText({drawn.data(), width, width, height}, 0, 0, scale, c, 255);
        int miss = 0;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                miss += (qGray(picture.pixel(x + col, y + row)) > 150) !=
                        (drawn[size_t(row * width + col)] != 0);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = c;
        }
    }
    if (bestMiss > width * height / 25)
        return std::nullopt;
    return best;
}

// What the front picture on screen says: the second of its clock from the recording's
// start, and its speed.
struct Burned {
    int second = -1;
    int speed = -1;
};

std::optional<Burned> ReadPicture(QImage picture)
{
    if (picture.isNull())
        return std::nullopt;
    if (picture.size() != QSize(kFrontWidth, kFrontHeight))
        picture = picture.scaled(kFrontWidth, kFrontHeight);
    std::vector<std::string> clocks, speeds;
    for (int s = 0; s <= 60; ++s)
        clocks.push_back(QString::asprintf("15:%02d:%02d", 30 + s / 60, s % 60).toStdString());
    for (int v = 0; v <= 150; ++v)
        speeds.push_back(std::to_string(v) + " KM/H");
    // The places PaintFrame gives them on a 640 x 360 picture.
    const int w = kFrontWidth, h = kFrontHeight;
    const int clockScale = std::max(2, w * 7 / 10 / kuvcard::TextWidth(clocks[0], 1));
    const int labelScale = std::max(2, h / 60);
    const auto clock =
        ReadBurnedText(picture, (w - kuvcard::TextWidth(clocks[0], clockScale)) / 2,
                       h / 2 - kuvcard::TextHeight(clockScale) / 2, clockScale, clocks);
    const auto speed =
        ReadBurnedText(picture, labelScale * 4,
                       h - kuvcard::TextHeight(labelScale) - 4 * labelScale, labelScale, speeds);
    if (!clock || !speed)
        return std::nullopt;
    Burned b;
    b.second = int(std::find(clocks.begin(), clocks.end(), *clock) - clocks.begin());
    b.speed = std::stoi(*speed);
    return b;
}

class ClockWindow : public test::MainWindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        cameraCard = test::DemoCard(GetParam());
        ASSERT_FALSE(cameraCard.isEmpty());
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        dlg->OpenCardFolder(cameraCard);
        int row = 0;
        while (row < dlg->lists().FileCount() && dlg->lists().FileText(row, 3) != kFirst)
            ++row;
        ASSERT_LT(row, dlg->lists().FileCount()) << "the card's first day has no " << kFirst;
        dlg->OnFileDoubleClicked(row);
        WaitOpen();
        ASSERT_EQ(dlg->playState(), 1);
        ASSERT_EQ(dlg->fileName(), kFirst);
        slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
        graph = static_cast<CGraphStatic*>(dlg->control(IDC_GRAPH_GSENSOR));
    }

    QString Label(int id) const { return static_cast<CTPStatic*>(dlg->control(id))->text(); }

    // The front panel's last picture.
    QImage Shown() const
    {
        for (VideoPanel* panel : dlg->findChildren<VideoPanel*>())
            if (const VideoFrame f = panel->PaintedFrame();
                f && f->width() * kFrontHeight == f->height() * kFrontWidth)
                return *f;
        return {};
    }

    // Waits until the front picture reads as the second.
    std::optional<Burned> WaitPicture(int second)
    {
        std::optional<Burned> b;
        WaitFor(
            [&] {
                b = ReadPicture(Shown());
                return b && b->second == second;
            },
            8000);
        return b;
    }

    // The window's telemetry against the card tool's own drive at a second of the
    // recording (the first drive starts at second 0 of the drive).
    void ExpectTelemetryOf(int second, const char* when)
    {
        SCOPED_TRACE(when);
        SCOPED_TRACE(second);
        // The GPS time label: the camera's clock, as the picture's own.
        EXPECT_EQ(Label(IDC_LABEL_GPS_TIME).toStdString(),
                  QString::asprintf("2016-12-31 15:30:%02d", second).toStdString());
        // Before second 1 the first fix (second 1) stands in.
        const kuvcard::DriveState drive = kuvcard::DriveAt(std::max(second, 1));
        EXPECT_NEAR(dlg->speed(), drive.speedKmh, 1.0);
        BBMapDlg* map = dlg->mapPanel();
        EXPECT_NEAR(map->lastLatitude().toDouble(), drive.latitude, 5e-6);
        EXPECT_NEAR(map->lastLongitude().toDouble(), drive.longitude, 5e-6);
    }

    QString cameraCard;
    CBitmapSlider* slider = nullptr;
    CGraphStatic* graph = nullptr;
};

TEST_P(ClockWindow, PausedTheLabelsDigitsAndMarkerShowTheFixOfThePictureOnScreen)
{
    // Paused just past a second's start, where the last tick still showed the second before.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto ms = dlg->player().GetPositionMs();
            return ms > 2000 && ms % 1000 > 20 && ms % 1000 < 150;
        },
        10000));
    dlg->OnPlayPause();
    ASSERT_EQ(dlg->playState(), -1);
    {
        const int64_t at = int64_t(dlg->player().GetPositionMs());
        const std::optional<Burned> picture = WaitPicture(int(at / 1000));
        ASSERT_TRUE(picture);
        EXPECT_EQ(Label(IDC_LABEL_ELAPSED), QString::asprintf("00:%02d /", int(at / 1000)));
        ExpectTelemetryOf(picture->second, "paused by the play button");
    }

    const struct {
        const char* how;
        int targetMs;
        bool drag;
    } moves[] = {
        {"a click on the slider", 6000, false},
        {"a click back on the slider", 2500, false},
        {"a drag of the thumb", 41000, true},
        {"a click near the end", 57200, false},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.how);
        const int y = slider->height() / 2;
        const int to = slider->Metrics().PosToPixel(m.targetMs);
        if (m.drag) {
            const int from = slider->Metrics().PosToPixel(slider->GetPos());
            QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(from, y));
            for (int k = 1; k <= 6; ++k) {
                QMouseEvent move(QEvent::MouseMove, QPointF(from + (to - from) * k / 6, y),
                                 slider->mapToGlobal(QPointF(from + (to - from) * k / 6, y)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(slider, &move);
                QTest::qWait(30);
            }
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(to, y));
        } else {
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(to, y));
        }
        const int at = slider->GetPos();
        ASSERT_NEAR(at, m.targetMs, 500);
        const std::optional<Burned> picture = WaitPicture(at / 1000);
        ASSERT_TRUE(picture) << "the picture did not move to " << at << " ms";
        EXPECT_EQ(dlg->playState(), -1);
        EXPECT_EQ(Label(IDC_LABEL_ELAPSED).toStdString(),
                  QString::asprintf("00:%02d /", at / 1000).toStdString());
        ExpectTelemetryOf(picture->second, m.how);
        // The picture's speed is its own moment's; the fix's is its whole second's.
        EXPECT_NEAR(dlg->speed(), picture->speed,
                    std::fabs(kuvcard::DriveAt(picture->second + 1).speedKmh -
                              kuvcard::DriveAt(picture->second).speedKmh) +
                        1.0);
        // The G-sensor cursor stands on the sample that holds the moment.
        const GsensorSample* sample = dlg->gsensorTrack().Find(at);
        ASSERT_TRUE(sample);
        EXPECT_EQ(graph->cursorTime(), sample->time);
    }

    // Frame steps across a whole second: the labels follow the picture.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->Metrics().PosToPixel(9600), slider->height() / 2));
    ASSERT_TRUE(WaitPicture(9));
    for (int k = 0; k < 12 && dlg->player().GetPositionMs() < 10000; ++k) {
        dlg->review().StepFrame(+1);
        QTest::qWait(40);
    }
    const int64_t stepped = int64_t(dlg->player().GetPositionMs());
    ASSERT_GE(stepped, 10000);
    const std::optional<Burned> picture = WaitPicture(int(stepped / 1000));
    ASSERT_TRUE(picture);
    EXPECT_EQ(Label(IDC_LABEL_ELAPSED), QString::asprintf("00:%02d /", int(stepped / 1000)));
    ExpectTelemetryOf(picture->second, "after frame steps");
}

TEST_P(ClockWindow, PlayingTheDigitsReadTheFixOfThePictureOnScreen)
{
    // Sampled between the playback's ticks: the labels may be up to a tick behind the
    // picture, never ahead of it.
    int samples = 0, behind = 0;
    const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    while (samples < 12 && since.elapsed() < 20000) {
        QTest::qWait(170);
        const std::optional<Burned> picture = ReadPicture(Shown());
        if (!picture || picture->second < 1)
            continue;
        const QString label = Label(IDC_LABEL_GPS_TIME);
        const int labelSecond = label.right(2).toInt();
        SCOPED_TRACE(label.toStdString() + " under a picture of second " +
                     std::to_string(picture->second));
        ASSERT_TRUE(label.startsWith("2016-12-31 15:30:"));
        ASSERT_GE(labelSecond, picture->second - 1);
        ASSERT_LE(labelSecond, picture->second);
        behind += labelSecond < picture->second;
        ExpectTelemetryOf(labelSecond, "playing");
        ++samples;
    }
    EXPECT_GE(samples, 8);
    // A tick every 300 ms: most samples find the labels on the picture's own second.
    EXPECT_LT(behind, samples / 2 + 1);
}

// A recording without a fix (parked in a garage) is on the clock its card's fixes gave.
TEST_P(ClockWindow, ARecordingWithoutAFixIsOnItsCardsClock)
{
    EXPECT_EQ(dlg->cameraUtcOffset(), GetParam());
    // The parked recording, in a later hour of the same day.
    const auto find = [&] {
        for (int row = 0; row < dlg->lists().FileCount(); ++row)
            if (dlg->lists().FileText(row, 3) == "20161231_164500_P.avi")
                return row;
        return -1;
    };
    int row = -1;
    for (int hour = 1; hour < 4 && row < 0; ++hour) {
        Q_EMIT dlg->lists().hourClicked(hour);
        row = find();
    }
    ASSERT_GE(row, 0);
    dlg->OnFileDoubleClicked(row);
    WaitOpen();
    ASSERT_EQ(dlg->fileName(), "20161231_164500_P.avi");
    EXPECT_EQ(dlg->gpsTrack().GpsPresent(), 0);
    EXPECT_EQ(dlg->cameraUtcOffset(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cameras, ClockWindow, ::testing::Values(9 * 60, -5 * 60),
                         [](const auto& info) {
                             return info.param > 0 ? std::string("Utc9") : std::string("UtcMinus5");
                         });

} // namespace
} // namespace tovra
