// The player's review paths: the speed beside SetRate (against a clock the test moves, the
// position moves at the chosen rate and every picture on the way is delivered; the sound is
// muted outside 0.5x-2x; the speed goes on with the next file), and the frame step that lands
// on exact pictures of both channels.
#include "kuv/KUVLib.h"
#include "kuv/storewriter.h"
#include "support/playerfixture.h"
#include "tools/kuvcard/importer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gst/check/gsttestclock.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovra
{
namespace
{

using test::NumberedEncoding;
using test::NumberedPictures;
using test::PictureNumber;
using test::PlayerWindow;
using test::SettledOn;
using test::Shown;
using test::WaitFor;

bool RunFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// The numbered pictures in two video streams of an AVI written by ffmpeg, with PCM sound that
// goes on 0.3 s after the last picture, as a card's sound often does: key frames every second
// in the front stream, every picture a key frame in the rear one.
QString NumberedClip()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/tovra-review-clips";
    QDir().mkpath(folder);
    const QString path = folder + "/numbered-bands-2v-4s-intra-rear-pcm-4.3s.avi";
    if (QFile::exists(path))
        return path;
    if (!RunFfmpeg(QStringList{"-f", "lavfi", "-i", NumberedPictures(false), "-f", "lavfi", "-i",
                               NumberedPictures(true), "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=4.3", "-map", "0",
                               "-map", "1", "-map", "2"}
                   << NumberedEncoding() << "-c:a"
                   << "pcm_s16le" << path + ".part.avi"))
        return {};
    QFile::rename(path + ".part.avi", path);
    return path;
}

// The numbered pictures as the viewer plays a card's recording: front (with AAC sound 0.3 s
// longer) and rear stored on a card, and the container library's playable copy of it. Both
// streams have key frames every second and pictures decoded out of their display order.
QString LibraryCopy(const QString& folder)
{
    const std::string front = (folder + "/front.mp4").toStdString();
    const std::string rear = (folder + "/rear.mp4").toStdString();
    if (!RunFfmpeg({"-f", "lavfi", "-i", NumberedPictures(false), "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=4.3", "-c:v", "libx264", "-crf",
                    "10", "-g", "10", "-bf", "2", "-c:a", "aac", QString::fromStdString(front)}) ||
        !RunFfmpeg({"-f", "lavfi", "-i", NumberedPictures(true), "-c:v", "libx264", "-crf", "10",
                    "-g", "10", "-bf", "2", QString::fromStdString(rear)}))
        return {};
    constexpr char kName[] = "20200101_120000_N.avi";
    kuvcard::ImportSpec request;
    request.name = kName;
    request.front = front;
    request.rear = rear;
    kuv::Recording recording;
    std::string note;
    const std::string card = (folder + "/card").toStdString();
    QDir().mkpath(QString::fromStdString(card));
    if (!kuvcard::ImportRecording(request, recording, note).empty() ||
        !kuv::CreateUnpaddedStore(card, 4).empty() || !kuv::AddRecording(card, recording).empty())
        return {};
    KUV_HANDLE h = KUV_Create();
    std::vector<uint8_t> gsensor(KUV_TELEMETRY_BUFFER), gps(KUV_TELEMETRY_BUFFER);
    const bool made = KUV_Open(h, card.c_str()) == 1 &&
                      KUV_Set_Pcfolder(h, (folder + "/").toUtf8().constData()) == 1 &&
                      KUV_Make_Play_File(h, kName, gsensor.data(), gps.data()) == 1;
    KUV_Delete(h);
    return made ? folder + "/" + kName : QString();
}

// Steps over the numbered clip, forward and back, to its last picture and off it.
void StepOverTheClip(const QString& clip)
{
    PlayerWindow w;
    bool ended = false;
    QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ended = true; });
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->Pause());
    const int paused = w.player->GetState();
    EXPECT_EQ(SettledOn(*w.player, 0), std::pair(0, 0));
    EXPECT_FALSE(w.player->StepFrame(-1)); // nothing before the first picture

    // Steps given in a row, as fast as keys repeat: forward over a key frame (10) and back
    // over it, back to the first picture, then forward to the last picture (39) and off it.
    struct Step {
        int direction;
        int count;
        int expected;
    };
    for (const Step& s : {Step{+1, 12, 12}, Step{-1, 4, 8}, Step{+1, 1, 9}, Step{-1, 9, 0},
                          Step{+1, 39, 39}, Step{-1, 1, 38}, Step{+1, 1, 39}}) {
        SCOPED_TRACE(s.expected);
        for (int i = 0; i < s.count; ++i)
            ASSERT_TRUE(w.player->StepFrame(s.direction)) << "step " << i;
        EXPECT_EQ(SettledOn(*w.player, s.expected), std::pair(s.expected, s.expected));
        EXPECT_EQ(int(w.player->GetPositionMs()), s.expected * 100);
    }

    // Past the last picture there is nothing to step to: the last picture stays, paused,
    // and the recording has not ended under the step.
    EXPECT_FALSE(w.player->StepFrame(+1));
    EXPECT_EQ(SettledOn(*w.player, 39), std::pair(39, 39));
    EXPECT_EQ(w.player->GetState(), paused);
    EXPECT_LT(w.player->GetPositionMs(), w.player->GetDurationMs());
    EXPECT_FALSE(ended);

    // From a seek between two pictures (23 shows) to the next one.
    const auto before = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->SeekMs(2345));
    ASSERT_TRUE(w.Settle(before));
    EXPECT_EQ(SettledOn(*w.player, 23), std::pair(23, 23));
    ASSERT_TRUE(w.player->StepFrame(+1));
    EXPECT_EQ(SettledOn(*w.player, 24), std::pair(24, 24));

    // While it plays the step does nothing.
    ASSERT_TRUE(w.player->Play());
    EXPECT_FALSE(w.player->StepFrame(+1));
}

TEST(ReviewPlayer, FrameStepLandsOnExactPicturesOfBothChannels)
{
    QTemporaryDir folder;
    for (const QString& clip : {NumberedClip(), LibraryCopy(folder.path())}) {
        SCOPED_TRACE(clip.toStdString());
        ASSERT_FALSE(clip.isEmpty());
        StepOverTheClip(clip);
    }
}

// The clock of every pipeline made while the object lives: it stands still until the test
// moves it. Against it the speed shows in stream time alone: a clock moved by T lets the
// player show what lies T x speed further on, and nothing beyond, however slowly the build
// runs the pictures through.
class ManualClock
{
public:
    ManualClock()
    {
        gst_init(nullptr, nullptr);
        m_clock = gst_test_clock_new();
        gst_system_clock_set_default(m_clock);
    }
    ~ManualClock()
    {
        gst_system_clock_set_default(nullptr);
        gst_object_unref(m_clock);
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // A running pipeline waits on the clock for its next picture or sound.
    bool Waited() const { return gst_test_clock_peek_id_count(GST_TEST_CLOCK(m_clock)) > 0; }
    // Moves the clock on; the waits now due are let go by ReleaseDue.
    void Advance(std::int64_t ms)
    {
        gst_test_clock_advance_time(GST_TEST_CLOCK(m_clock), ms * GST_MSECOND);
    }
    // Lets go every wait whose time has come (the test clock lets none go by itself).
    void ReleaseDue()
    {
        while (GstClockID id = gst_test_clock_process_next_clock_id(GST_TEST_CLOCK(m_clock)))
            gst_clock_id_unref(id);
    }

private:
    GstClock* m_clock = nullptr;
};

// Plays on from where the player stands while the clock moves by the time that `streamMs`
// of the recording takes at `speed`: the position moves by streamMs and channel 0 delivers
// every picture of that stretch, once. The clip has `fps` pictures a second.
void ExpectStreamStretch(ManualClock& clock, MediaPlayer& player, double speed, int fps)
{
    constexpr int kStreamMs = 2000;
    constexpr double kSlackMs = 60; // under two pictures
    ASSERT_TRUE(WaitFor([&] { return clock.Waited(); })) << "the player did not start";
    const double p0 = double(player.GetPositionMs());
    const std::uint64_t n0 = player.FramesDelivered(0);
    const std::uint64_t pictures = std::uint64_t(kStreamMs * fps / 1000);

    clock.Advance(std::int64_t(kStreamMs / speed));
    const bool reached = WaitFor([&] {
        clock.ReleaseDue();
        return double(player.GetPositionMs()) >= p0 + kStreamMs - kSlackMs &&
               player.FramesDelivered(0) + 2 >= n0 + pictures;
    });
    EXPECT_TRUE(reached) << "position " << player.GetPositionMs() - p0 << " ms, "
                         << player.FramesDelivered(0) - n0 << " pictures";
    // The clock stands: nothing moves past the stretch.
    WaitFor(
        [&] {
            clock.ReleaseDue();
            return false;
        },
        150);
    EXPECT_NEAR(double(player.GetPositionMs()) - p0, kStreamMs, kSlackMs);
    EXPECT_LE(player.FramesDelivered(0), n0 + pictures + 2);
}

TEST(ReviewPlayer, SpeedMovesThePositionAtItsRateAndMutesOutsideHalfToDouble)
{
    const test::ClipSpec recipe{1, test::ClipAudio::Pcm, 20.0};
    const QString clip = test::MakeClip(recipe);
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        double speed;
        bool muted;
    };
    for (const Case& c :
         {Case{0.25, true}, Case{0.5, false}, Case{2.0, false}, Case{4.0, true}, Case{8.0, true}}) {
        SCOPED_TRACE(c.speed);
        ManualClock clock;
        PlayerWindow w;
        ASSERT_TRUE(w.OpenAndCue(clip));
        ASSERT_TRUE(w.player->SetPlaybackSpeed(c.speed));
        ASSERT_TRUE(w.player->Play());
        ExpectStreamStretch(clock, *w.player, c.speed, recipe.fps);
        ASSERT_TRUE(w.player->IsSoundMuted().has_value());
        EXPECT_EQ(*w.player->IsSoundMuted(), c.muted);
        // SetRate keeps its own clamp and leaves the review speed alone.
        EXPECT_EQ(w.player->GetPlaybackSpeed(), c.speed);
    }

    // The speed goes on with the next file, also through a pause, and SetRate(1.0) of the
    // playback control does not undo it.
    ManualClock clock;
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->SetPlaybackSpeed(4.0));
    ASSERT_TRUE(w.OpenAndCue(clip));
    ASSERT_TRUE(w.player->Play());
    w.player->SetRate(1.0f);
    ASSERT_TRUE(w.player->Pause());
    ASSERT_TRUE(w.player->Play());
    ExpectStreamStretch(clock, *w.player, 4.0, recipe.fps);
    EXPECT_EQ(w.player->IsSoundMuted(), std::optional<bool>(true));
    EXPECT_FALSE(w.player->SetPlaybackSpeed(16.0));
    EXPECT_FALSE(w.player->SetPlaybackSpeed(0.1));
}

} // namespace
} // namespace tovra
