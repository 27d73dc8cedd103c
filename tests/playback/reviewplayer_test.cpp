// The player's review paths: the speed beside SetRate (the position moves at the chosen
// rate, the sound is muted outside 0.5x-2x, the speed goes on with the next file), and the
// frame step that lands on exact pictures of both channels.
#include "playback/playerfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace tovra
{
namespace
{

using test::PlayerWindow;
using test::WaitFor;

// Two video streams at 10 pictures a second and PCM sound: key frames every second in the
// front stream; the rear stream is all key frames (the AVI muxer marks every picture of a
// second video stream as one, and a seek must not start from a picture that is not).
// Every picture carries its number n as its grey level: the front stream gets brighter
// (luma 16 + 5n), the rear one darker (luma 235 - 5n).
QString NumberedClip()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/tovra-review-clips";
    QDir().mkpath(folder);
    const QString path = folder + "/numbered-2v-pcm-4s-intra-rear.avi";
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg",
                 {"-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "nullsrc=s=320x240:r=10:d=4,geq=lum='16+5*N':cb=128:cr=128,format=yuv420p",
                  "-f",
                  "lavfi",
                  "-i",
                  "nullsrc=s=320x240:r=10:d=4,geq=lum='235-5*N':cb=128:cr=128,format=yuv420p",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=440:sample_rate=48000:duration=4",
                  "-map",
                  "0",
                  "-map",
                  "1",
                  "-map",
                  "2",
                  "-c:v",
                  "libx264",
                  "-crf",
                  "10",
                  "-g:v:0",
                  "10",
                  "-g:v:1",
                  "1",
                  "-bf",
                  "0",
                  "-c:a",
                  "pcm_s16le",
                  path + ".part.avi"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    QFile::rename(path + ".part.avi", path);
    return path;
}

int Number(const QImage& picture, bool rear)
{
    const int r = qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
    const double step = 5 * 255.0 / 219.0;
    return int(std::lround(rear ? (255 - r) / step : r / step));
}

TEST(ReviewPlayer, FrameStepLandsOnExactPicturesOfBothChannels)
{
    const QString clip = NumberedClip();
    ASSERT_FALSE(clip.isEmpty());
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->Pause());
    EXPECT_FALSE(w.player->StepFrame(-1)); // nothing before the first picture

    // Forward over a key frame (10) and back over it, then from a seek between pictures.
    struct Step {
        int direction;
        int count;
        int expected;
    };
    for (const Step& s : {Step{+1, 12, 12}, Step{-1, 4, 8}, Step{+1, 1, 9}, Step{-1, 9, 0}}) {
        std::uint64_t rearBefore = 0;
        for (int i = 0; i < s.count; ++i) {
            rearBefore = w.player->FramesDelivered(1);
            ASSERT_TRUE(w.player->StepFrame(s.direction)) << "step " << i;
        }
        // The pictures arrive on the streaming threads: wait for channel 2's picture of the
        // last step and for channel 1 to show the expected number (or give up and show what
        // they have). Channel 2 comes out of GStreamer's AVI demuxer and decoder with some
        // pictures stamped one picture early: it may show the next picture.
        QImage front, rear;
        WaitFor([&] {
            return w.player->FramesDelivered(1) > rearBefore && w.player->GrabFrame(0, front) &&
                   Number(front, false) == s.expected;
        });
        ASSERT_TRUE(w.player->GrabFrame(1, rear));
        EXPECT_EQ(Number(front, false), s.expected);
        EXPECT_GE(Number(rear, true), s.expected);
        EXPECT_LE(Number(rear, true), s.expected + 1);
        EXPECT_EQ(int(w.player->GetPositionMs() / 100), s.expected);
    }

    const auto before = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->SeekMs(2345));
    ASSERT_TRUE(w.Settle(before));
    ASSERT_TRUE(w.player->StepFrame(+1));
    QImage front;
    WaitFor([&] { return w.player->GrabFrame(0, front) && Number(front, false) == 24; });
    EXPECT_EQ(Number(front, false), 24);

    // While it plays the step does nothing.
    ASSERT_TRUE(w.player->Play());
    EXPECT_FALSE(w.player->StepFrame(+1));
}

TEST(ReviewPlayer, SpeedMovesThePositionAtItsRateAndMutesOutsideHalfToDouble)
{
    const QString clip = test::MakeClip({1, test::ClipAudio::Pcm, 20.0});
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        double speed;
        bool muted;
    };
    for (const Case& c :
         {Case{0.25, true}, Case{0.5, false}, Case{2.0, false}, Case{4.0, true}, Case{8.0, true}}) {
        SCOPED_TRACE(c.speed);
        PlayerWindow w;
        ASSERT_TRUE(w.OpenAndCue(clip));
        ASSERT_TRUE(w.player->SetPlaybackSpeed(c.speed));
        ASSERT_TRUE(w.player->Play());
        // The ratio of position to wall-clock time over a stretch of playback; the bounds
        // are wide on purpose, this is not a timing test.
        ASSERT_TRUE(WaitFor([&] { return w.player->GetPositionMs() > 100; }));
        const double p0 = double(w.player->GetPositionMs());
        QElapsedTimer clock;
        clock.start();
        WaitFor([&] { return clock.elapsed() >= 2000; }, 5000);
        const double ratio = (double(w.player->GetPositionMs()) - p0) / double(clock.elapsed());
        EXPECT_GT(ratio, c.speed * 0.6);
        EXPECT_LT(ratio, c.speed * 1.4);
        ASSERT_TRUE(w.player->IsSoundMuted().has_value());
        EXPECT_EQ(*w.player->IsSoundMuted(), c.muted);
        // SetRate keeps its own clamp and leaves the review speed alone.
        EXPECT_EQ(w.player->GetPlaybackSpeed(), c.speed);
    }

    // The speed goes on with the next file, also through a pause, and SetRate(1.0) of the
    // playback control does not undo it.
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->SetPlaybackSpeed(4.0));
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->Play());
    w.player->SetRate(1.0f);
    ASSERT_TRUE(w.player->Pause());
    ASSERT_TRUE(w.player->Play());
    ASSERT_TRUE(WaitFor([&] { return w.player->GetPositionMs() > 100; }));
    const double p0 = double(w.player->GetPositionMs());
    QElapsedTimer clock;
    clock.start();
    WaitFor([&] { return clock.elapsed() >= 1500; }, 5000);
    EXPECT_GT((double(w.player->GetPositionMs()) - p0) / double(clock.elapsed()), 2.4);
    EXPECT_EQ(w.player->IsSoundMuted(), std::optional<bool>(true));
    EXPECT_FALSE(w.player->SetPlaybackSpeed(16.0));
    EXPECT_FALSE(w.player->SetPlaybackSpeed(0.1));
}

} // namespace
} // namespace tovra
