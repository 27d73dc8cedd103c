// GPS, map and G-sensor on screen while a demo-card recording plays, with the computer
// taken as online: the labels follow the track, the page's DrawCurrent gets the position,
// a stretch of invalid fixes shows the no-GPS page and the map comes back after it, and
// the graph's cursor moves; the camera's clock and the speed unit come from the settings,
// and without them from the desktop of the tests (UTC+9, a C session: km/h).
#include "app/dunixdlg.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "skin/tpstatic.h"
#include "support/webpage.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::Eval;

using TelemetryWindow = test::MainWindowTest;

TEST_F(TelemetryWindow, LabelsMapAndGraphFollowThePlayback)
{
    test::WindowStart how;
    how.online = true;
    ASSERT_NO_FATAL_FAILURE(StartWindow(how));
    dlg->OpenCardFolder(*card);

    // Find a recording with a stretch of invalid fixes between valid ones.
    int invalidAt = -1;
    for (int row = 0; row < dlg->lists().FileCount() && invalidAt < 0; ++row) {
        dlg->OnFileDoubleClicked(row);
        WaitOpen();
        if (dlg->playState() != 1 || dlg->gpsTrack().GpsPresent() == 0)
            continue;
        const GpsTrack& track = dlg->gpsTrack();
        for (int i = 1; i < track.RecordCount(); ++i) {
            GpsFix fix;
            const GpsRecord& r = track.Record(i);
            if (ParseRmc(r.text, int(r.length), fix, 0) && !fix.valid &&
                track.Record(0).time < r.time) {
                invalidAt = int(r.time) - 1; // the second whose sentence is record i
                break;
            }
        }
    }
    ASSERT_EQ(dlg->playState(), 1);
    auto* date = static_cast<CTPStatic*>(dlg->control(IDC_LABEL_GPS_TIME));
    BBMapDlg* map = dlg->mapPanel();

    // The labels show what the track holds for the current second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->lastLatitude().isEmpty(); }, 20000))
        << "position " << dlg->player().GetPositionMs() << " state " << dlg->player().GetState();
    EXPECT_EQ(map->shownPage(), kMapPageMap);
    const auto step = dlg->gpsTrack().Step(int64_t(dlg->player().GetPositionMs()));
    ASSERT_TRUE(step);
    EXPECT_TRUE(date->objectName() == QString::number(IDC_LABEL_GPS_TIME));
    EXPECT_FALSE(map->lastLatitude().isEmpty());
    EXPECT_TRUE(map->lastLatitude().contains('.'));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Eval(map->browser(), "document.body.getAttribute('data-last') || ''") ==
                   map->lastLatitude() + "," + map->lastLongitude();
        },
        15000));
    auto* graph = static_cast<CGraphStatic*>(dlg->control(IDC_GRAPH_GSENSOR));
    const uint32_t cursor = graph->cursorTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->cursorTime() > cursor; }, 5000));

    if (invalidAt >= 0) {
        dlg->player().SeekMs(invalidAt * 1000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return map->shownPage() == kMapPageNoGpsData; }, 5000));
        dlg->player().SeekMs(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return map->shownPage() == kMapPageMap; }, 5000));
    } else {
        ADD_FAILURE() << "the demo card has no stretch of invalid fixes";
    }
}

TEST_F(TelemetryWindow, CameraClockAndSpeedUnitFromTheSettings)
{
    const struct {
        const char* ini; // nullptr: no settings file
        int offset;
        SpeedUnit unit;
    } cases[] = {
        {nullptr, 9 * 60, SpeedUnit::Kmh},
        {"[Camera]\nUtcOffsetMinutes=-300\n[UI]\nSpeedUnit=mph\n", -300, SpeedUnit::Mph},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        if (c.ini) {
            QFile ini(settings.path() + "/mirror.ini");
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.ini);
        }
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        EXPECT_EQ(dlg->regional().cameraUtcOffsetMinutes, c.offset);
        EXPECT_EQ(dlg->regional().speedUnit, c.unit);
        dlg->OpenCardFolder(*card);
        for (int row = 0; row < dlg->lists().FileCount(); ++row) {
            dlg->OnFileDoubleClicked(row);
            WaitOpen();
            if (dlg->playState() == 1 && dlg->gpsTrack().GpsPresent() != 0)
                break;
        }
        ASSERT_NE(dlg->gpsTrack().GpsPresent(), 0);
        EXPECT_EQ(dlg->gpsTrack().cameraUtcOffset(), c.offset);
        auto* date = static_cast<CTPStatic*>(dlg->control(IDC_LABEL_GPS_TIME));
        // The label and the digits show the current fix on the camera's clock, in the unit.
        std::optional<GpsStep> step;
        const GpsRecord* record = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const int64_t position = int64_t(dlg->player().GetPositionMs());
                step = dlg->gpsTrack().Step(position);
                record = nullptr;
                for (int i = 0; i < dlg->gpsTrack().RecordCount() && !record; ++i)
                    if (dlg->gpsTrack().Record(i).time > uint32_t(position / 1000))
                        record = &dlg->gpsTrack().Record(i);
                return step && step->valid && record && date->text() == step->dateText &&
                       dlg->speed() == WholeSpeed(step->fix.speed, c.unit);
            },
            10000));
        // The same sentence on UTC is the camera's time less its offset.
        GpsFix utc;
        ASSERT_EQ(ParseRmc(record->text, int(record->length), utc, 0), 1);
        const QDateTime shown = QDateTime::fromString(step->dateText, "yyyy-MM-dd HH:mm:ss");
        const QDateTime onUtc = QDateTime::fromString(FixDateText(utc), "yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(onUtc.secsTo(shown), c.offset * 60);
        dlg.reset();
    }
}

} // namespace
} // namespace tovra
