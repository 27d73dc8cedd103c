// The decoders' share of the machine: threads sized to the stream and the speed, key frames
// only where every picture cannot be decoded in time, and what that does to a real player:
// a recording of one picture a second cues at once, and a 1080p recording at 8x shows only
// its key frames while it plays, yet rests and steps on exact pictures.
#include "playback/decoderplan.h"
#include "support/playerfixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <set>

namespace tovra
{
namespace
{

using test::PictureNumber;
using test::PlayerWindow;
using test::WaitFor;

constexpr VideoLoad kFront1080{1920, 1080, 30};
constexpr VideoLoad kRear720{1280, 720, 30};

TEST(DecoderPlan, ThreadsFollowThePixelRateNotTheProcessors)
{
    struct Case {
        const char* what;
        VideoLoad stream;
        double speed;
        int threads;
    };
    for (const Case& c : {
             Case{"small test clip", {320, 240, 10}, 1.0, 1},
             Case{"1080p at its own rate", kFront1080, 1.0, 1},
             Case{"720p at its own rate", kRear720, 1.0, 1},
             Case{"slow review counts as the own rate", kFront1080, 0.25, 1},
             Case{"1080p at 2x", kFront1080, 2.0, 2},
             Case{"1080p at 4x", kFront1080, 4.0, 4},
             Case{"1080p at 8x is capped", kFront1080, 8.0, kMaxDecoderThreads},
             Case{"2160p at its own rate", {3840, 2160, 30}, 1.0, 4},
             Case{"unknown size and rate count as 1080p30", {0, 0, 0}, 1.0, 1},
             Case{"one picture a second", {1920, 1080, 1}, 1.0, 1},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecoderThreads(c.stream, c.speed), c.threads);
    }
}

TEST(DecoderPlan, KeyFramesOnlyWhereEveryPictureCannotBeDecodedInTime)
{
    const std::vector<VideoLoad> card = {kFront1080, kRear720};
    struct Case {
        const char* what;
        double speed;
        double builtAt; // the speed the decoders' threads were sized for
        int processors;
        bool keyOnly;
    };
    for (const Case& c : {
             Case{"own rate, 2 processors", 1.0, 1.0, 2, false},
             Case{"2x, 2 processors", 2.0, 1.0, 2, false},
             Case{"4x, 2 processors", 4.0, 4.0, 2, true},
             Case{"8x, 2 processors", 8.0, 8.0, 2, true},
             Case{"4x on 16 processors, sized for it", 4.0, 4.0, 16, false},
             Case{"8x on 16 processors, sized for it", 8.0, 8.0, 16, false},
             Case{"8x on 16 processors, one thread each", 8.0, 1.0, 16, true},
             Case{"own rate, one processor", 1.0, 1.0, 1, false},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<int> threads;
        for (const VideoLoad& stream : card)
            threads.push_back(DecoderThreads(stream, c.builtAt));
        EXPECT_EQ(KeyFramesOnly(card, threads, c.speed, c.processors), c.keyOnly);
    }
    EXPECT_FALSE(KeyFramesOnly({}, {}, 8.0, 2));
    EXPECT_GE(UsableProcessors(), 1);
}

bool RunFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// A parking recording: one picture a second on two channels, with sound, as cameras record
// while the car stands. Decoders that hold a picture a thread kept such a recording from
// ever showing its first pictures while the sound filled its queue.
TEST(DecoderPlan, ARecordingOfOnePictureASecondCuesBothChannels)
{
    const test::ClipSpec recipe{2, test::ClipAudio::Pcm, 8.0, 320, 240, 1};
    const QString clip = test::MakeClip(recipe);
    ASSERT_FALSE(clip.isEmpty());
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->Play());
    EXPECT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) >= 3; }, 10000));
}

// Numbered pictures (10 a second, a key frame every 10) at 1920x1080.
QString Numbered1080()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/tovra-review-clips";
    QDir().mkpath(folder);
    const QString path = folder + "/numbered-1080p-4s-key10-nocut.avi";
    if (QFile::exists(path))
        return path;
    if (!RunFfmpeg({"-f", "lavfi", "-i", test::NumberedPictures(false, "1920x1080"), "-c:v",
                    "libx264", "-crf", "10", "-g", "10", "-sc_threshold", "0", "-bf", "0",
                    path + ".part.avi"}))
        return {};
    QFile::rename(path + ".part.avi", path);
    return path;
}

TEST(DecoderPlan, At8xA1080pRecordingShowsItsKeyFramesAndRestsOnExactPictures)
{
    const QString clip = Numbered1080();
    ASSERT_FALSE(clip.isEmpty());
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(clip));
    // Sized for its own rate, one decoder thread cannot give 80 pictures of 1080p a second.
    ASSERT_TRUE(w.player->SetPlaybackSpeed(8.0));
    ASSERT_TRUE(w.player->Play());
    std::set<int> seen;
    WaitFor(
        [&] {
            QImage picture;
            if (w.player->GrabFrame(0, picture))
                seen.insert(PictureNumber(picture, false));
            return false;
        },
        400);
    ASSERT_TRUE(w.player->Pause());
    seen.erase(0);
    ASSERT_FALSE(seen.empty());
    for (int n : seen)
        EXPECT_EQ(n % 10, 0) << "picture " << n << " shown while only key frames are decoded";

    // At rest every picture is decoded again: a seek between key frames and a step from it
    // land on exact pictures.
    const auto before = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->SeekMs(2345));
    ASSERT_TRUE(w.Settle(before));
    QImage picture;
    ASSERT_TRUE(w.player->GrabFrame(0, picture));
    EXPECT_EQ(PictureNumber(picture, false), 23);
    ASSERT_TRUE(w.player->StepFrame(+1));
    EXPECT_TRUE(WaitFor([&] {
        QImage next;
        return w.player->GrabFrame(0, next) && PictureNumber(next, false) == 24;
    }));
}

} // namespace
} // namespace tovra
