// The player's lifecycle on generated clips: what a closed graph gives back, the next file
// loaded aside and taken over, asynchronous opens and their cancellation.
#include "support/playerfixture.h"
#include "support/processuse.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tovra
{
namespace
{

using test::ClipAudio;
using test::ClipSpec;
using test::MakeClip;
using test::Near;
using test::Pixel;
using test::PlayerWindow;
using test::WaitFor;

// ---- What a closed graph gives back.

using test::OpenDescriptors;
using test::ResidentMb;

TEST(MediaPlayerResources, OpeningAndClosingTheSameRecordingKeepsNothing)
{
    PlayerWindow w;
    const QString clip = MakeClip({2, ClipAudio::Aac, 2.0, 640, 360});
    auto openPlayClose = [&] {
        ASSERT_TRUE(w.OpenAndCue(clip));
        ASSERT_TRUE(w.player->Play());
        const std::uint64_t frames = w.player->FramesDelivered(0);
        ASSERT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > frames + 3; }));
        // The way the playback control ends a recording.
        w.player->Stop();
        w.player->SeekMs(0);
        w.player->StopAndClose();
        QCoreApplication::processEvents();
    };
    // The first opens load plugins and fill caches that stay for the process.
    for (int i = 0; i < 3; ++i)
        openPlayClose();
    const int descriptors = OpenDescriptors();
    const double resident = ResidentMb();
    constexpr int kOpens = 25;
    for (int i = 0; i < kOpens; ++i)
        openPlayClose();
    std::printf("descriptors %d -> %d, resident %.1f -> %.1f MB over %d opens\n", descriptors,
                OpenDescriptors(), resident, ResidentMb(), kOpens);
    EXPECT_LE(OpenDescriptors(), descriptors + 2);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer keeps freed memory in quarantine; only the plain build measures memory.
    EXPECT_LT(ResidentMb() - resident, 25.0);
#endif
}

// With the work aside, a stopped graph's seek and its take-down run on the player's worker:
// the position answers at once, the next command waits for the seek, and a closed graph
// neither feeds the panel nor holds up the next open.
TEST(MediaPlayerResources, WorkAsideKeepsTheCommandsInOrder)
{
    PlayerWindow w;
    w.player->SetWorkAside(true);
    const QString clip = MakeClip({2, ClipAudio::Aac, 3.0, 640, 360});
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(w.OpenAndCue(clip));
        ASSERT_TRUE(w.player->Play());
        ASSERT_TRUE(WaitFor([&] { return w.player->GetPositionMs() > 300; }));
        ASSERT_TRUE(w.player->Stop());
        ASSERT_TRUE(w.player->SeekMs(1500));
        EXPECT_EQ(w.player->GetPositionMs(), 1500u);
        ASSERT_TRUE(w.player->Play());
        EXPECT_TRUE(WaitFor([&] { return w.player->GetPositionMs() > 1700; }));
        w.player->Stop();
        w.player->SeekMs(0);
        EXPECT_TRUE(w.player->StopAndClose());
        EXPECT_EQ(w.player->GetState(), -1);
        EXPECT_FALSE(w.panel1->HasSource());
    }
}

// ---- The next file opened aside and taken over.

// A copy of clip where the preparation of the next row leaves it; empty when it failed.
QString PreparedCopy(const QString& clip, const QString& folder)
{
    QDir().mkpath(folder + "/prefetch-1");
    const QString copy = folder + "/prefetch-1/next.avi";
    QFile::remove(copy);
    return QFile::copy(clip, copy) ? copy : QString();
}

TEST(MediaPlayerStandby, TheNextFileTakesOverWithItsFirstPictures)
{
    PlayerWindow w;
    QTemporaryDir dir;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 3.0})));
    ASSERT_TRUE(w.player->Play());
    const QString prepared = PreparedCopy(MakeClip({2, ClipAudio::Aac, 2.0}), dir.path());
    ASSERT_FALSE(prepared.isEmpty());
    ASSERT_TRUE(w.player->PrepareStandby(prepared, 0, -1));
    EXPECT_FALSE(w.player->PrepareStandby(prepared, 0, -1)); // one at most
    ASSERT_TRUE(WaitFor([&] { return w.player->StandbyReady(); }));
    // While it waits, the file on screen goes on alone.
    EXPECT_FALSE(w.panel2->HasSource());
    EXPECT_EQ(w.player->GetVideoChannelCount(), 1);
    EXPECT_EQ(w.player->GetState(), Running);

    // The playback control's way to the next row: stop, close, move the copy into place, open.
    w.player->Stop();
    w.player->SeekMs(0);
    w.player->StopAndClose();
    const QString path = dir.path() + "/next.avi";
    ASSERT_TRUE(QFile::rename(prepared, path));
    ASSERT_TRUE(w.player->Open(path, 0, -1));
    EXPECT_EQ(w.player->StandbyTakeovers(), 1);
    EXPECT_FALSE(w.player->HasStandby());
    // Both panels have the next file's first pictures at once, before any event is handled.
    ASSERT_NE(w.panel2->NewestFrame(), nullptr);
    EXPECT_TRUE(Near(Pixel(*w.panel2->NewestFrame(), 0.5, 0.5), test::StreamColour(1)));
    ASSERT_NE(w.panel1->NewestFrame(), nullptr);
    EXPECT_TRUE(Near(Pixel(*w.panel1->NewestFrame(), 0.25, 0.25), test::kTopLeft));
    EXPECT_EQ(w.player->GetVideoChannelCount(), 2);
    EXPECT_NEAR(double(w.player->GetDurationMs()), 2000.0, 100.0);
    EXPECT_LT(w.player->GetPositionMs(), 100u);

    // It plays to its end like any file opened.
    int ends = 0;
    QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
    ASSERT_TRUE(w.player->SeekMs(0));
    ASSERT_TRUE(w.player->Play());
    ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 30000))
        << "at " << w.player->GetPositionMs() << " of " << w.player->GetDurationMs() << " ms";
    EXPECT_EQ(ends, 1);
    EXPECT_GT(w.player->FramesDelivered(1), 10u);
    EXPECT_EQ(w.player->GetPositionMs(), w.player->GetDurationMs());
}

// ---- The open without waiting: answers by ticket, and what cancels it.

struct Answer {
    std::uint64_t ticket;
    bool ok;
};

// Each way of giving an open up: the late answer never comes, nothing of the cancelled
// graph reaches the panels, and the player stays usable.
struct CancelCase {
    const char* label;
    // Gives the open up; answers the ticket whose answer is expected afterwards (0: none).
    std::uint64_t (*cancel)(MediaPlayer& player, const QString& other);
    bool otherShown = false; // the other file is open afterwards
};

class MediaPlayerOpenCancel : public ::testing::TestWithParam<CancelCase>
{
};

TEST_P(MediaPlayerOpenCancel, DropsTheLateAnswer)
{
    const CancelCase& c = GetParam();
    PlayerWindow w;
    const QString first = MakeClip({2, ClipAudio::Aac, 2.0});
    const QString other = MakeClip({1, ClipAudio::Pcm, 3.0});
    std::vector<Answer> answers;
    QObject::connect(w.player.get(), &MediaPlayer::opened, [&](std::uint64_t ticket, bool ok) {
        answers.push_back({ticket, ok});
    });
    const std::uint64_t ticket = w.player->OpenAsync(first, 0, -1);
    EXPECT_NE(ticket, 0u);
    EXPECT_TRUE(w.player->Opening());
    EXPECT_FALSE(w.player->HasGraph()) << "the open does not wait for the load";
    const std::uint64_t expected = c.cancel(*w.player, other);
    if (expected == 0) {
        EXPECT_FALSE(w.player->Opening());
        w.player->WaitRetired();
        WaitFor([] { return false; }, 100); // late news has time to come
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(w.player->HasGraph(), c.otherShown);
        EXPECT_EQ(w.panel1->HasSource(), c.otherShown);
        EXPECT_FALSE(w.panel2->HasSource());
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
    w.player->WaitRetired();
    WaitFor([] { return false; }, 100); // late news has time to come
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ticket, expected);
    EXPECT_TRUE(answers[0].ok);
    // The other file is what is shown: one channel of three seconds.
    EXPECT_EQ(w.player->GetVideoChannelCount(), 1);
    EXPECT_NEAR(double(w.player->GetDurationMs()), 3000.0, 150.0);
    EXPECT_FALSE(w.panel2->HasSource());
    EXPECT_TRUE(w.player->Play());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MediaPlayerOpenCancel,
    ::testing::Values(CancelCase{"AnotherOpen",
                                 [](MediaPlayer& p, const QString& other) {
                                     return p.OpenAsync(other, 0, -1);
                                 }},
                      CancelCase{"Close",
                                 [](MediaPlayer& p, const QString&) -> std::uint64_t {
                                     p.Close();
                                     return 0;
                                 }},
                      CancelCase{"StopAndClose",
                                 [](MediaPlayer& p, const QString&) -> std::uint64_t {
                                     p.StopAndClose();
                                     return 0;
                                 }},
                      CancelCase{"CancelOpen",
                                 [](MediaPlayer& p, const QString&) -> std::uint64_t {
                                     p.CancelOpen();
                                     return 0;
                                 }},
                      CancelCase{"SynchronousOpen",
                                 [](MediaPlayer& p, const QString& other) -> std::uint64_t {
                                     EXPECT_TRUE(p.Open(other, 0, -1));
                                     return 0;
                                 },
                                 true},
                      // Cancelled once the load is under way on the worker, or its news is
                      // already on the way, then opened again.
                      CancelCase{"AnotherOpenLater",
                                 [](MediaPlayer& p, const QString& other) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(60));
                                     return p.OpenAsync(other, 0, -1);
                                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MediaPlayerOpenAsync, AnswersWithTheGraphCuedAndTakesAWaitingStandbyOver)
{
    PlayerWindow w;
    QTemporaryDir dir;
    std::vector<Answer> answers;
    QObject::connect(w.player.get(), &MediaPlayer::opened, [&](std::uint64_t ticket, bool ok) {
        answers.push_back({ticket, ok});
    });
    // A file that cannot be loaded is answered too, not ok.
    const std::uint64_t bad = w.player->OpenAsync(dir.path() + "/missing.avi", 0, -1);
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.back().ticket, bad);
    EXPECT_FALSE(answers.back().ok);
    EXPECT_FALSE(w.player->HasGraph());

    const std::uint64_t good = w.player->OpenAsync(MakeClip({1, ClipAudio::Pcm, 3.0}), 0, -1);
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.back().ticket, good);
    EXPECT_TRUE(answers.back().ok);
    EXPECT_EQ(w.player->GetState(), Stopped);
    ASSERT_NE(w.panel1->NewestFrame(), nullptr);

    // A standby still loading is taken over by the open of its file; its own news answers.
    ASSERT_TRUE(w.player->Play());
    const QString prepared = PreparedCopy(MakeClip({2, ClipAudio::Aac, 2.0}), dir.path());
    ASSERT_TRUE(w.player->PrepareStandby(prepared, 0, -1));
    const std::uint64_t next = w.player->OpenAsync(prepared, 0, -1);
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers.back().ticket, next);
    EXPECT_TRUE(answers.back().ok);
    EXPECT_EQ(w.player->StandbyTakeovers(), 1);
    EXPECT_EQ(w.player->GetVideoChannelCount(), 2);
    EXPECT_TRUE(w.panel2->HasSource());
    // It plays to its end like any file opened.
    int ends = 0;
    QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
    ASSERT_TRUE(w.player->Play());
    ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 30000));
}

// The colour a panel shows now at the fractions fx, fy of its size.
QColor OnScreen(VideoPanel* panel, double fx, double fy)
{
    return Pixel(panel->grab().toImage(), fx, fy);
}

// A recording handed over to the next leaves its last picture on the panel until the next
// one's first is there: no black moment between the two, however long the open takes.
TEST(MediaPlayerOpenAsync, TheLastPictureStaysUntilTheNextRecordingsFirst)
{
    PlayerWindow w;
    const QColor black(0, 0, 0);
    const QString quadrants = MakeClip({1, ClipAudio::Pcm, 2.0});
    const QString plain = MakeClip({1, ClipAudio::None, 2.0, 320, 240, 25});
    ASSERT_TRUE(w.OpenAndCue(quadrants));
    ASSERT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), test::kTopLeft));

    // The open of the next closes this one at once; until its answer the picture stays.
    w.player->OpenAsync(plain, 0, -1);
    EXPECT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), test::kTopLeft));
    ASSERT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > 0; }));
    ASSERT_TRUE(WaitFor([&] { return w.panel1->NewestFrame() != nullptr; }));

    // The window's own order: it stops and closes, holds, then opens.
    ASSERT_TRUE(w.OpenAndCue(quadrants));
    ASSERT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), test::kTopLeft));
    w.player->StopAndClose();
    w.player->HoldPictures();
    EXPECT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), test::kTopLeft));
    // An open that fails lets the picture go.
    QTemporaryDir dir;
    bool answered = false;
    QObject::connect(w.player.get(), &MediaPlayer::opened, [&] { answered = true; });
    w.player->OpenAsync(dir.path() + "/missing.avi", 0, -1);
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    EXPECT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), black));

    // Stopped with nothing to follow, the panel goes black.
    ASSERT_TRUE(w.OpenAndCue(quadrants));
    w.player->HoldPictures();
    w.player->StopAndClose();
    w.player->DropHeldPictures();
    EXPECT_TRUE(Near(OnScreen(w.panel1, 0.25, 0.25), black));
}

// The synchronous open of a standby's file right after it was asked for waits for what is
// left of its load and takes it over; the load's late answer changes nothing afterwards.
TEST(MediaPlayerStandby, TheSynchronousOpenTakesOverAStandbyStillLoading)
{
    PlayerWindow w;
    QTemporaryDir dir;
    const QString prepared = PreparedCopy(MakeClip({2, ClipAudio::Aac, 2.0}), dir.path());
    ASSERT_FALSE(prepared.isEmpty());
    ASSERT_TRUE(w.player->PrepareStandby(prepared, 0, -1));
    ASSERT_TRUE(w.player->Open(prepared, 0, -1));
    EXPECT_EQ(w.player->StandbyTakeovers(), 1);
    EXPECT_FALSE(w.player->HasStandby());
    EXPECT_EQ(w.player->GetVideoChannelCount(), 2);
    ASSERT_NE(w.panel2->NewestFrame(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.player->GetState(), Stopped);
    EXPECT_FALSE(w.player->Opening());
    ASSERT_TRUE(w.player->Play());
    EXPECT_EQ(w.player->GetState(), Running);
}

struct StandbyDropCase {
    const char* label;
    bool waitReady;
    // Ends the standby: w plays clip, other is another file.
    void (*drop)(PlayerWindow& w, const QString& other);
};

class MediaPlayerStandbyDrop : public ::testing::TestWithParam<StandbyDropCase>
{
};

// Every way a standby goes leaves nothing behind: no descriptor, no graph, no picture.
TEST_P(MediaPlayerStandbyDrop, LeavesNoDescriptorsBehind)
{
    const StandbyDropCase& c = GetParam();
    PlayerWindow w;
    QTemporaryDir dir;
    const QString clip = MakeClip({2, ClipAudio::Aac, 2.0, 640, 360});
    const QString other = MakeClip({1, ClipAudio::Pcm, 2.0});
    const QString prepared = PreparedCopy(clip, dir.path());
    ASSERT_FALSE(prepared.isEmpty());
    int descriptors = 0;
    // The first round loads plugins and fills caches that stay for the process.
    for (int round = 0; round < 3; ++round) {
        if (!w.player) {
            w.player = std::make_unique<MediaPlayer>();
            w.player->Bind(2, w.panel1, w.panel2);
        }
        ASSERT_TRUE(w.OpenAndCue(clip));
        ASSERT_TRUE(w.player->Play());
        ASSERT_TRUE(w.player->PrepareStandby(prepared, 0, -1));
        if (c.waitReady) {
            ASSERT_TRUE(WaitFor([&] { return w.player->StandbyReady(); }));
        }
        c.drop(w, other);
        if (w.player) {
            EXPECT_FALSE(w.player->HasStandby());
            EXPECT_EQ(w.player->StandbyTakeovers(), 0);
            w.player->StopAndClose();
            w.player->WaitRetired();
        }
        QCoreApplication::processEvents();
        if (round == 0)
            descriptors = OpenDescriptors();
    }
    EXPECT_LE(OpenDescriptors(), descriptors + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MediaPlayerStandbyDrop,
    ::testing::Values(StandbyDropCase{"Dropped", true,
                                      [](PlayerWindow& w, const QString&) {
                                          w.player->DropStandby();
                                          // The file on screen keeps its panels.
                                          EXPECT_TRUE(w.panel2->HasSource());
                                          EXPECT_EQ(w.player->GetState(), Running);
                                      }},
                      StandbyDropCase{
                          "DroppedWhileLoading", false,
                          [](PlayerWindow& w, const QString&) { w.player->DropStandby(); }},
                      StandbyDropCase{"AnotherFileOpened", true,
                                      [](PlayerWindow& w, const QString& other) {
                                          w.player->StopAndClose();
                                          ASSERT_TRUE(w.player->Open(other, 0, -1));
                                          EXPECT_EQ(w.player->GetVideoChannelCount(), 1);
                                          EXPECT_FALSE(w.panel2->HasSource());
                                      }},
                      StandbyDropCase{"PlayerDestroyed", true,
                                      [](PlayerWindow& w, const QString&) { w.player.reset(); }},
                      StandbyDropCase{"PlayerDestroyedWhileLoading", false,
                                      [](PlayerWindow& w, const QString&) { w.player.reset(); }}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tovra
