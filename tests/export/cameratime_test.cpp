// One picture, one time: the evidence still's name and stamp, the GPS panel's label, the clip's
// creation time and stamp, and the GPX and KML points of the picture on screen name the same
// instant, on the camera's clock where a person reads it and on UTC where the file wants it.
// Registered once more on each desktop zone (TZ): nothing here may follow the desktop.
#include "clip/clipplan.h"
#include "export/evidencestill.h"
#include "export/gpsexport.h"
#include "kuv/telemetry.h"
#include "playback/cameratime.h"
#include "playback/gpstrack.h"
#include "tools/kuvcard/synth.h"

#include <gtest/gtest.h>

#include <array>

namespace tovra
{
namespace
{

constexpr char kName[] = "20161231_153000_N.avi";

struct Camera {
    const char* what;
    int offset;            // the camera's clock east of UTC, as its card was made
    const char* utcPrefix; // the UTC date and hour of 15:30 on the camera
};
constexpr Camera kCameras[] = {
    {"a camera on UTC+9 (the demo card)", 540, "2016-12-31T06:30:"},
    {"a camera on UTC-5", -300, "2016-12-31T20:30:"},
};

// The recording of the demo card's first drive, made for a camera on that offset.
std::vector<kuv::GpsRecord> Drive(int offset)
{
    kuvcard::SynthSpec drive;
    drive.name = kName;
    drive.seconds = 60;
    drive.utcOffsetMinutes = offset;
    return kuvcard::SynthGps(drive, *kuv::StartTimeOfName(kName));
}

TEST(OneTime, TheCamerasOffsetComesFromTheFixesOnAnyDesktop)
{
    for (const Camera& c : kCameras) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, kTelemetryBufferSize> buffer{};
        kuv::FillGpsBuffer(Drive(c.offset), buffer.data());
        const std::optional<int> learnt = LearnUtcOffsetMinutes(kName, buffer.data());
        EXPECT_EQ(learnt, c.offset);
        // The desktop's zone, whatever it is, gives way to the fixes; a user's offset does not.
        RegionalSettings desktop;
        desktop.cameraUtcOffsetMinutes = DesktopUtcOffsetMinutes();
        EXPECT_EQ(CameraUtcOffsetFor(desktop, learnt), c.offset);
        EXPECT_EQ(CameraUtcOffsetFor(desktop, std::nullopt), DesktopUtcOffsetMinutes());
        RegionalSettings set;
        set.cameraUtcOffsetMinutes = 60;
        set.cameraUtcOffsetSet = true;
        EXPECT_EQ(CameraUtcOffsetFor(set, learnt), 60);
        // A playable copy's path or a name without a time learns nothing.
        EXPECT_EQ(LearnUtcOffsetMinutes(QString("/tmp/work/") + kName, buffer.data()), c.offset);
        EXPECT_EQ(LearnUtcOffsetMinutes("clip.avi", buffer.data()), std::nullopt);
    }
}

TEST(OneTime, InstantOfAPositionReadsTheCamerasClockAndTrueUtc)
{
    for (const Camera& c : kCameras) {
        SCOPED_TRACE(c.what);
        const QDateTime t = InstantOf(kName, 6400, c.offset);
        ASSERT_TRUE(t.isValid());
        EXPECT_EQ(t.toString("yyyy-MM-dd HH:mm:ss.zzz"), "2016-12-31 15:30:06.400");
        EXPECT_EQ(t.toUTC().toString(Qt::ISODateWithMs), QString(c.utcPrefix) + "06.400Z");
        EXPECT_EQ(t.offsetFromUtc(), c.offset * 60);
    }
    EXPECT_FALSE(InstantOf("card.avi", 0, 540).isValid());
}

// Paused at several pictures of the first drive: the still, the label, the clip and the
// track files agree.
TEST(OneTime, TheStillTheLabelTheClipAndTheTrackNameOnePicturesInstant)
{
    for (const Camera& c : kCameras) {
        SCOPED_TRACE(c.what);
        const std::vector<kuv::GpsRecord> gps = Drive(c.offset);
        std::array<uint8_t, kTelemetryBufferSize> buffer{};
        kuv::FillGpsBuffer(gps, buffer.data());
        RegionalSettings desktop;
        desktop.cameraUtcOffsetMinutes = DesktopUtcOffsetMinutes();
        const int offset = CameraUtcOffsetFor(desktop, LearnUtcOffsetMinutes(kName, buffer.data()));
        GpsTrack track;
        track.SetCameraUtcOffset(offset);
        track.Load(buffer.data());

        RecordingTrack recording;
        recording.name = kName;
        recording.start = RecordingStart(kName, offset);
        QList<QByteArray> sentences;
        for (const kuv::GpsRecord& r : gps)
            sentences << QByteArray::fromStdString(r.text);
        recording.points = TrackPointsFromSentences(sentences);
        const QByteArray gpx = WriteGpx({recording}, "t"), kml = WriteKml({recording}, "t");

        for (int64_t position : {1000, 6400, 30999, 59000}) {
            SCOPED_TRACE(position);
            const std::optional<GpsStep> step = track.Step(position);
            ASSERT_TRUE(step && step->valid);
            const StillMoment moment = StillMomentAt(kName, position, offset, step, SpeedUnit::Kmh);
            const QString second = moment.time.toString("HHmmss");
            const QString shown = moment.time.toString("yyyy-MM-dd HH:mm:ss");
            EXPECT_EQ(shown,
                      QString("2016-12-31 15:30:%1").arg(position / 1000, 2, 10, QChar('0')));
            EXPECT_EQ(StillStem(kName, moment), "20161231_153000_N_" + second);
            EXPECT_TRUE(StampText(moment).startsWith(shown + "  |  "))
                << StampText(moment).toStdString();
            // The GPS panel shows the fix of the same second, on the same clock.
            EXPECT_EQ(step->dateText, shown);
            // The clip of that picture: its stamp on the camera's clock, its creation time and
            // its track on UTC.
            const int64_t cameraMs = moment.time.toMSecsSinceEpoch() + int64_t(offset) * 60000;
            EXPECT_EQ(clip::StampText(cameraMs, clip::FixAt(gps, position)).substr(0, 19),
                      shown.toStdString());
            const QString utc = moment.time.toUTC().toString(Qt::ISODate);
            EXPECT_EQ(
                QString::fromStdString(clip::CreationTimeText(cameraMs, int64_t(offset) * 60000))
                    .left(19),
                utc.left(19));
            EXPECT_TRUE(utc.startsWith(c.utcPrefix)) << utc.toStdString();
            const std::optional<clip::Fix> fix = clip::FixAt(gps, position);
            ASSERT_TRUE(fix);
            EXPECT_EQ(fix->utcMs, moment.time.toMSecsSinceEpoch() / 1000 * 1000);
            EXPECT_TRUE(gpx.contains("<time>" + utc.toUtf8() + "</time>")) << utc.toStdString();
            EXPECT_TRUE(kml.contains("<when>" + utc.toUtf8() + "</when>")) << utc.toStdString();
            EXPECT_DOUBLE_EQ(
                SecondsIntoRecording(
                    recording, TrackPointsFromSentences({sentences[int(position / 1000) - 1]})[0]),
                double(position / 1000));
        }
    }
}

} // namespace
} // namespace tovra
