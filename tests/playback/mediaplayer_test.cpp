#include "playback/playerfixture.h"
#include "support/processuse.h"

#include <QDir>
#include <QFile>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <gst/gst.h>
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
using test::PlayerWindow;
using test::WaitFor;

QColor Pixel(const QImage& image, double fx, double fy)
{
    return image.pixelColor(static_cast<int>(image.width() * fx),
                            static_cast<int>(image.height() * fy));
}

// ---- The graph built for each kind of file on the main window's two-panel binding.

struct TopologyCase {
    const char* label;
    int videoStreams;
    ClipAudio audio;
    QStringList present;
    QStringList absent;
};

class Topology : public ::testing::TestWithParam<TopologyCase>
{
};

TEST_P(Topology, BuildsTheChainsAndPanelsForTheStreamsOfTheFile)
{
    const TopologyCase& c = GetParam();
    const QString clip = MakeClip({c.videoStreams, c.audio, 2.0});
    ASSERT_FALSE(clip.isEmpty());
    PlayerWindow w;
    ASSERT_TRUE(w.player->Open(clip, 0, -1));
    EXPECT_EQ(w.player->GetVideoChannelCount(), c.videoStreams);

    const QStringList names = w.player->GraphElementNames();
    for (const QString& name : c.present)
        EXPECT_TRUE(names.contains(name))
            << name.toStdString() << " in " << names.join(", ").toStdString();
    for (const QString& name : c.absent)
        EXPECT_FALSE(names.contains(name)) << name.toStdString();

    if (c.videoStreams == 0) {
        EXPECT_EQ(w.player->GetState(), Empty);
        EXPECT_FALSE(w.panel1->HasSource());
        return;
    }
    EXPECT_EQ(w.player->GetState(), Stopped);
    EXPECT_NEAR(static_cast<double>(w.player->GetDurationMs()), 2000.0, 150.0);
    ASSERT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > 0; }));

    QImage first;
    ASSERT_TRUE(w.player->GrabFrame(0, first));
    EXPECT_EQ(first.size(), QSize(320, 240));
    EXPECT_TRUE(Near(Pixel(first, 0.25, 0.25), test::kTopLeft));

    const bool second = c.videoStreams >= 2;
    EXPECT_EQ(w.panel2->HasSource(), second);
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(Qt::gray);
    if (second) {
        ASSERT_TRUE(WaitFor([&] { return w.player->FramesDelivered(1) > 0; }));
        ASSERT_TRUE(w.player->GrabFrame(1, other));
        EXPECT_TRUE(Near(Pixel(other, 0.5, 0.5), test::StreamColour(1)));
    } else {
        // Channel index 1 of a one-channel recording: no picture, image untouched.
        EXPECT_FALSE(w.player->GrabFrame(1, other));
        EXPECT_EQ(other.size(), QSize(4, 4));
    }
    EXPECT_FALSE(w.player->GrabFrame(2, other));

    // The sound chain plays along: the graph runs and the position moves.
    ASSERT_TRUE(w.player->Play());
    EXPECT_TRUE(WaitFor([&] { return w.player->GetPositionMs() > 300; }));
    EXPECT_TRUE(w.player->StopAndClose());
    EXPECT_FALSE(w.panel1->HasSource());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Topology,
    ::testing::Values(
        TopologyCase{"NoVideoNothingBuilt",
                     0,
                     ClipAudio::Pcm,
                     {"QXStreamParseFilter"},
                     {"DirectSound Audio Renderer", "FFDShow Decoder1", "Mixing Renderer9"}},
        TopologyCase{
            "OneStreamPcm",
            1,
            ClipAudio::Pcm,
            {"QXStreamParseFilter", "FFDShow Decoder1", "Color Space Convertor 1",
             "Mixing Renderer9", "DirectSound Audio Renderer"},
            {"Mixing Renderer9-1", "COREAAC AUDIO", "CoreAAC Decoder", "FFDShow Decoder2"}},
        TopologyCase{"OneStreamAac",
                     1,
                     ClipAudio::Aac,
                     {"Mixing Renderer9", "COREAAC AUDIO", "DirectSound Audio Renderer"},
                     {"CoreAAC Decoder", "Mixing Renderer9-1"}},
        TopologyCase{"TwoStreamsAac",
                     2,
                     ClipAudio::Aac,
                     {"FFDShow Decoder1", "FFDShow Decoder2", "Color Space Convertor 1",
                      "Color Space Convertor 2", "Mixing Renderer9-1", "Mixing Renderer9-2",
                      "CoreAAC Decoder", "DirectSound Audio Renderer"},
                     {"Mixing Renderer9", "COREAAC AUDIO"}},
        TopologyCase{"TwoStreamsPcm",
                     2,
                     ClipAudio::Pcm,
                     {"Mixing Renderer9-1", "Mixing Renderer9-2", "DirectSound Audio Renderer"},
                     {"CoreAAC Decoder"}},
        TopologyCase{"TwoStreamsSilent",
                     2,
                     ClipAudio::None,
                     {"Mixing Renderer9-1", "Mixing Renderer9-2"},
                     {"DirectSound Audio Renderer", "CoreAAC Decoder"}},
        TopologyCase{"ThreeStreamsOnTwoPanels",
                     3,
                     ClipAudio::Pcm,
                     {"Mixing Renderer9-1", "Mixing Renderer9-2"},
                     {"Mixing Renderer9-3", "FFDShow Decoder3", "Color Space Convertor 3"}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The states and answers of the operations.

enum class Op {
    Play,
    Pause,
    Stop,
    SeekZero,
};

struct Step {
    Op op;
    bool answer;
    int state;
};

TEST(MediaPlayerStates, FollowTheStateTable)
{
    PlayerWindow w;
    // Bound but nothing opened: the graph is Empty and refuses to play or stop.
    EXPECT_EQ(w.player->GetState(), Empty);
    const Step beforeOpen[] = {
        {Op::Play, false, Empty},
        {Op::Stop, false, Empty},
        {Op::Pause, true, Empty},
        {Op::SeekZero, true, Empty},
    };
    auto run = [&](Op op) {
        switch (op) {
        case Op::Play:
            return w.player->Play();
        case Op::Pause:
            return w.player->Pause();
        case Op::Stop:
            return w.player->Stop();
        case Op::SeekZero:
            return w.player->SeekMs(0);
        }
        return false;
    };
    for (const Step& s : beforeOpen) {
        EXPECT_EQ(run(s.op), s.answer) << static_cast<int>(s.op);
        EXPECT_EQ(w.player->GetState(), s.state);
    }

    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Aac, 2.0})));
    const Step afterOpen[] = {
        {Op::Stop, false, Stopped},                             // a stopped graph refuses Stop
        {Op::Pause, true, Stopped},                             // Pause acts only when running
        {Op::Play, true, Running},  {Op::Play, false, Running}, // Play while running refused
        {Op::Pause, true, Paused},  {Op::Pause, true, Paused},  {Op::Play, true, Running},
        {Op::Stop, true, Stopped},  {Op::Play, true, Running},  {Op::SeekZero, true, Running},
        {Op::Stop, true, Stopped},
    };
    for (const Step& s : afterOpen) {
        EXPECT_EQ(run(s.op), s.answer) << "op " << static_cast<int>(s.op);
        EXPECT_EQ(w.player->GetState(), s.state) << "op " << static_cast<int>(s.op);
    }
    // Stopped keeps its picture on the panel.
    QImage still;
    EXPECT_TRUE(w.player->GrabFrame(0, still));
    EXPECT_FALSE(still.isNull());

    EXPECT_TRUE(w.player->StopAndClose());
    EXPECT_EQ(w.player->GetState(), -1);
    EXPECT_FALSE(w.player->Play());
}

TEST(MediaPlayerStates, EverythingIsHarmlessWithoutAGraph)
{
    setenv("TOVRA_AUDIO_SINK", "fakesink", 0);
    MediaPlayer player; // never bound
    EXPECT_EQ(player.GetState(), -1);
    EXPECT_FALSE(player.Open(MakeClip({1, ClipAudio::Pcm, 2.0}), 0, -1)); // no panel 1
    EXPECT_TRUE(player.SeekMs(1000));
    EXPECT_EQ(player.GetPositionMs(), 0u);
    EXPECT_EQ(player.GetDurationMs(), 0u);
    EXPECT_EQ(player.GetVideoChannelCount(), 0);
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.SetRate(1.5f));
    EXPECT_EQ(player.CheckFilters(), -1);
    EXPECT_FALSE(player.HasVideoDecoder());
    QImage untouched(2, 2, QImage::Format_RGB32);
    EXPECT_TRUE(player.GrabFrame(0, untouched));
    EXPECT_EQ(untouched.size(), QSize(2, 2));
    EXPECT_TRUE(player.SetMirror(0, true));
    EXPECT_TRUE(player.SetFlip(1, true));
    EXPECT_TRUE(player.RefreshStill());
    EXPECT_FALSE(player.RepaintAll());
    EXPECT_FALSE(player.RepaintFirst(nullptr));
    EXPECT_TRUE(player.StopAndClose());

    // Opening with no path does nothing either.
    PlayerWindow w;
    EXPECT_FALSE(w.player->Open(QString(), 0, -1));
    EXPECT_EQ(w.player->GetState(), Empty);
}

// ---- Seeking, the position at the end, and the rate.

TEST(MediaPlayerPosition, SeekMovesThePictureAndTheEndAnswersTheDuration)
{
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 2.0})));
    const std::uint64_t duration = w.player->GetDurationMs();
    ASSERT_GT(duration, 1500u);

    const auto frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->SeekMs(1000));
    ASSERT_TRUE(w.Settle(frames));
    EXPECT_NEAR(static_cast<double>(w.player->GetPositionMs()), 1000.0, 40.0);

    ASSERT_TRUE(w.player->Play());
    ASSERT_TRUE(WaitFor([&] { return w.player->GetPositionMs() == duration; }, 6000));
    EXPECT_EQ(w.player->GetState(), Running);
    // Stopped at the end, Play starts again from the beginning.
    ASSERT_TRUE(w.player->Stop());
    EXPECT_EQ(w.player->GetPositionMs(), duration);
    ASSERT_TRUE(w.player->Play());
    EXPECT_LT(w.player->GetPositionMs(), 500u);
    EXPECT_TRUE(WaitFor([&] {
        const auto p = w.player->GetPositionMs();
        return p > 100 && p < duration;
    }));
}

struct RateCase {
    float asked;
    float stored;
    float afterPlay;
};

class MediaPlayerRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(MediaPlayerRate, IsStoredAsAskedAndClampedWhenApplied)
{
    const RateCase& c = GetParam();
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 2.0})));
    ASSERT_TRUE(w.player->SetRate(c.asked));
    EXPECT_FLOAT_EQ(w.player->GetRate(), c.stored);
    EXPECT_EQ(w.player->GetState(), Stopped);
    ASSERT_TRUE(w.player->Play());
    EXPECT_FLOAT_EQ(w.player->GetRate(), c.afterPlay);
    // While running the rate is applied at once.
    ASSERT_TRUE(w.player->SetRate(c.asked));
    EXPECT_FLOAT_EQ(w.player->GetRate(), c.afterPlay);
    EXPECT_EQ(w.player->GetState(), Running);
}

INSTANTIATE_TEST_SUITE_P(Rates, MediaPlayerRate,
                         ::testing::Values(RateCase{3.0f, 3.0f, 2.0f}, RateCase{0.1f, 0.1f, 0.5f},
                                           RateCase{1.0f, 1.0f, 1.0f}, RateCase{1.5f, 1.5f, 1.5f},
                                           RateCase{-1.0f, -1.0f, 0.5f}));

// ---- Mirror and flip.

struct OrientationCase {
    bool mirror;
    bool flip;
    QColor topLeft;
    QColor bottomRight;
};

class MediaPlayerOrientation : public ::testing::TestWithParam<OrientationCase>
{
};

TEST_P(MediaPlayerOrientation, TurnsTheNextPictureOfTheChannel)
{
    const OrientationCase& c = GetParam();
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 2.0})));
    w.player->SetMirror(0, c.mirror);
    w.player->SetFlip(0, c.flip);
    const auto frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->RefreshStill());
    ASSERT_TRUE(w.Settle(frames));
    QImage image;
    ASSERT_TRUE(w.player->GrabFrame(0, image));
    EXPECT_TRUE(Near(Pixel(image, 0.25, 0.25), c.topLeft))
        << Pixel(image, 0.25, 0.25).name().toStdString();
    EXPECT_TRUE(Near(Pixel(image, 0.75, 0.75), c.bottomRight));
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, MediaPlayerOrientation,
    ::testing::Values(OrientationCase{false, false, test::kTopLeft, test::kBottomRight},
                      OrientationCase{true, false, test::kTopRight, test::kBottomLeft},
                      OrientationCase{false, true, test::kBottomLeft, test::kTopRight},
                      OrientationCase{true, true, test::kBottomRight, test::kTopLeft}));

TEST(MediaPlayerOrientationChannels, SecondChannelOfAOneChannelFileHasNoDecoder)
{
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 2.0})));
    EXPECT_FALSE(w.player->SetMirror(1, true));
    EXPECT_FALSE(w.player->SetFlip(3, true));
    EXPECT_FALSE(w.player->SetMirror(7, true));
}

TEST(MediaPlayerOrientationChannels, OnlyTheChannelAskedForTurns)
{
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({2, ClipAudio::Pcm, 2.0})));
    // Channel 2 is one plain colour, so turn channel 1 and look at both.
    ASSERT_TRUE(w.player->SetMirror(0, true));
    const auto frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->RefreshStill());
    ASSERT_TRUE(w.Settle(frames));
    QImage first, second;
    ASSERT_TRUE(w.player->GrabFrame(0, first));
    ASSERT_TRUE(w.player->GrabFrame(1, second));
    EXPECT_TRUE(Near(Pixel(first, 0.25, 0.25), test::kTopRight));
    EXPECT_TRUE(Near(Pixel(second, 0.25, 0.25), test::StreamColour(1)));
}

// ---- Files that are not playable.

struct BrokenCase {
    const char* label;
    test::BrokenFile kind;
    bool mayOpen; // false: Open must refuse it
};

class MediaPlayerBrokenFile : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(MediaPlayerBrokenFile, IsRefusedOrLeftBlackWithoutHanging)
{
    const BrokenCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = test::MakeBrokenFile(c.kind, dir.path());
    PlayerWindow w;
    const bool opened = w.player->Open(path, 0, -1);
    if (!c.mayOpen) {
        EXPECT_FALSE(opened);
        EXPECT_EQ(w.player->GetState(), -1);
        EXPECT_FALSE(w.player->HasGraph());
        return;
    }
    if (!opened)
        return;
    // Whatever plays of it, the player keeps answering and closes cleanly.
    w.player->Play();
    WaitFor([] { return false; }, 1500);
    QImage image;
    w.player->GrabFrame(0, image);
    w.player->GetPositionMs();
    EXPECT_TRUE(w.player->StopAndClose());
    EXPECT_EQ(w.player->GetState(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaPlayerBrokenFile,
    ::testing::Values(BrokenCase{"Missing", test::BrokenFile::Missing, false},
                      BrokenCase{"Empty", test::BrokenFile::Empty, false},
                      BrokenCase{"Text", test::BrokenFile::Text, false},
                      BrokenCase{"Garbage", test::BrokenFile::Garbage, false},
                      BrokenCase{"Truncated", test::BrokenFile::Truncated, true},
                      BrokenCase{"CorruptVideo", test::BrokenFile::CorruptVideo, true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Messages of a closed graph.

TEST(MediaPlayerBus, TheEndOfAClosedGraphDoesNotEndTheNextOne)
{
    PlayerWindow w;
    const QString shortClip = MakeClip({1, ClipAudio::None, 0.5});
    const QString next = MakeClip({1, ClipAudio::Pcm, 2.0});
    ASSERT_TRUE(w.player->Open(shortClip, 0, -1));
    ASSERT_TRUE(w.player->Play());
    // The end of the short clip is posted while the UI thread does not look.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(w.player->Open(next, 0, -1));
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 200);
    EXPECT_LT(w.player->GetPositionMs(), w.player->GetDurationMs());
    EXPECT_LT(w.player->GetPositionMs(), 100u);
}

// ---- Pictures scaled for the panel, grabbed at the stream's own size.

TEST(MediaPlayerScaling, ThePanelGetsItsSizeAndTheGrabTheStreamsSize)
{
    PlayerWindow w; // panels of 320 x 240
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::None, 2.0, 640, 360})));
    ASSERT_NE(w.panel1->NewestFrame(), nullptr);
    EXPECT_EQ(w.panel1->NewestFrame()->size(), w.panel1->size() * w.panel1->devicePixelRatioF());
    QImage grabbed;
    ASSERT_TRUE(w.player->GrabFrame(0, grabbed));
    EXPECT_EQ(grabbed.size(), QSize(640, 360));
    EXPECT_TRUE(Near(Pixel(grabbed, 0.25, 0.25), test::kTopLeft));
    EXPECT_TRUE(Near(Pixel(grabbed, 0.75, 0.75), test::kBottomRight));

    // A larger panel is followed after the next still. The window is never shown, so the
    // resize is delivered the way a shown window would get it.
    const QSize old = w.panel1->size();
    w.panel1->resize(480, 270);
    QResizeEvent resize(w.panel1->size(), old);
    QCoreApplication::sendEvent(w.panel1, &resize);
    const std::uint64_t before = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->RefreshStill());
    ASSERT_TRUE(w.Settle(before));
    ASSERT_TRUE(WaitFor(
        [&] { return w.panel1->NewestFrame() && w.panel1->NewestFrame()->width() == 480; }));
    EXPECT_TRUE(w.player->StopAndClose());
}

// ---- A stream that fails during playback.

// A colour-space converter that passes a number of pictures and then fails the stream the
// way a decoder meeting a broken file does: an error on the bus, nothing more downstream.
struct FailingConvert {
    GstBin parent;
};
struct FailingConvertClass {
    GstBinClass parent;
};
G_DEFINE_TYPE(FailingConvert, failing_convert, GST_TYPE_BIN)

void failing_convert_class_init(FailingConvertClass* klass)
{
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Failing convert",
                                          "Filter/Converter/Video", "Fails after 20 pictures",
                                          "tests");
}

void failing_convert_init(FailingConvert* self)
{
    GstElement* identity = gst_element_factory_make("identity", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    g_object_set(identity, "error-after", 20, nullptr);
    gst_bin_add_many(GST_BIN(self), identity, convert, nullptr);
    gst_element_link(identity, convert);
    GstPad* in = gst_element_get_static_pad(identity, "sink");
    GstPad* out = gst_element_get_static_pad(convert, "src");
    gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("sink", in));
    gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("src", out));
    gst_object_unref(in);
    gst_object_unref(out);
}

TEST(MediaPlayerStreamError, EndsTheRecordingWhereTheStreamFailed)
{
    PlayerWindow w;
    gst_element_register(nullptr, "tovrafailingconvert", GST_RANK_NONE, failing_convert_get_type());
    FilterFactories factories = w.player->filterFactories();
    factories.convertor = {"tovrafailingconvert"};
    w.player->SetFilterFactories(factories);
    int ends = 0;
    QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 6.0})));
    const std::uint64_t duration = w.player->GetDurationMs();
    ASSERT_GT(duration, 5000u);
    ASSERT_TRUE(w.player->Play());
    // The 20th picture is about 0.7 s in; without the error the clip would play for 6 s.
    ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 4000));
    EXPECT_EQ(ends, 1);
    // The playback tick finds the end by the position reaching the duration.
    EXPECT_EQ(w.player->GetPositionMs(), duration);
    EXPECT_TRUE(w.player->StopAndClose());
}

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
                                      [](PlayerWindow& w, const QString&) { w.player.reset(); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The start-up filter check.

struct FilterCase {
    const char* label;
    bool source, video, audio, brightness;
    int expected;
    const char* title; // null: no message
    const char* message;
    int format;
};

class FilterCheck : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterCheck, ReportsTheFirstMissingFilter)
{
    const FilterCase& c = GetParam();
    PlayerWindow w;
    FilterFactories factories = w.player->filterFactories();
    const std::vector<std::string> missing{"no-such-element-anywhere"};
    if (!c.source)
        factories.source = missing;
    if (!c.video)
        factories.videoDecoder = missing;
    if (!c.audio)
        factories.audioDecoder = missing;
    if (!c.brightness)
        factories.brightness = missing;
    w.player->SetFilterFactories(factories);

    struct Shown {
        QString title, message;
        int withCancel, format;
    };
    std::vector<Shown> shown;
    const int r =
        FilterCheckAtStart(*w.player, [&](const QString& t, const QString& m, int wc, int f) {
            shown.push_back({t, m, wc, f});
            return 1;
        });
    EXPECT_EQ(r, c.expected);
    if (!c.title) {
        EXPECT_TRUE(shown.empty());
        return;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(shown[0].message, QString::fromUtf8(c.message));
    EXPECT_EQ(shown[0].withCancel, 0);
    EXPECT_EQ(shown[0].format, c.format);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, FilterCheck,
    ::testing::Values(FilterCase{"AllPresent", true, true, true, true, 1, nullptr, nullptr, 0},
                      FilterCase{"NoSource", false, true, true, true, -1, "필터 오류2",
                                 "소스필터를 찾을 수 없습니다.", 37},
                      FilterCase{"NoSourceNoVideo", false, false, true, true, -1, "필터 오류2",
                                 "소스필터를 찾을 수 없습니다.", 37},
                      FilterCase{"NoVideo", true, false, true, true, -2, "필터 오류",
                                 "          동영상 필터(ffdshow)를\n             찾을 수 없습니다.",
                                 0},
                      FilterCase{"NoAudio", true, true, false, true, -3, nullptr, nullptr, 0},
                      FilterCase{"NoBrightness", true, true, true, false, -4, nullptr, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FilterCheckBuild, AMissingVideoDecoderLeavesTheGraphOpenButBlack)
{
    PlayerWindow w;
    FilterFactories factories = w.player->filterFactories();
    factories.videoDecoder = {"no-such-element-anywhere"};
    w.player->SetFilterFactories(factories);
    ASSERT_TRUE(w.player->Open(MakeClip({2, ClipAudio::Pcm, 2.0}), 0, -1));
    EXPECT_EQ(w.player->GetVideoChannelCount(), 2);
    EXPECT_FALSE(w.player->GraphElementNames().contains("FFDShow Decoder1"));
    EXPECT_FALSE(w.panel1->HasSource());
    QImage image;
    EXPECT_FALSE(w.player->GrabFrame(0, image));
    EXPECT_TRUE(w.player->StopAndClose());
}

// A build that stopped half-way is not cued: the graph stays Empty and will not play, so the
// playback control can tell it from a recording that only shows black.
TEST(FilterCheckBuild, AFailedBuildStaysEmptyAndRefusesToPlay)
{
    PlayerWindow w;
    FilterFactories factories = w.player->filterFactories();
    factories.convertor = {"no-such-element-anywhere"};
    w.player->SetFilterFactories(factories);
    ASSERT_TRUE(w.player->Open(MakeClip({2, ClipAudio::Aac, 2.0}), 0, -1));
    EXPECT_EQ(w.player->GetState(), Empty);
    EXPECT_FALSE(w.player->Play());
    EXPECT_EQ(w.player->GetState(), Empty);
    EXPECT_TRUE(w.player->StopAndClose());

    // The same player plays the next recording with every filter there.
    w.player->SetFilterFactories(FilterFactories::ForThisProcess());
    ASSERT_TRUE(w.OpenAndCue(MakeClip({2, ClipAudio::Aac, 2.0})));
    EXPECT_EQ(w.player->GetState(), Stopped);
    const std::uint64_t frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->Play());
    EXPECT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > frames + 3; }));
    EXPECT_TRUE(w.player->StopAndClose());
}

} // namespace
} // namespace tovra
