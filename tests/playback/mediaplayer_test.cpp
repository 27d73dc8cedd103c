// The player on generated clips: the graph built for each kind of file, the state table,
// positions, rates, orientation, broken files, bus messages, scaling and stream errors.
// The lifecycle (resources, standby, asynchronous opens) is in mediaplayer_open_test.cpp.
#include "support/playerfixture.h"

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
using test::Pixel;
using test::PlayerWindow;
using test::WaitFor;

// ---- The graph built for each kind of file on the main window's two-panel binding.

struct TopologyCase {
    // Ends up as the last part of the generated test name through the lambda at the end of the
    // suite, so it has to be unique among the cases and made of letters, digits or underscores,
    // which is all that googletest accepts there.
    const char* label;
    int videoStreams;
    ClipAudio audio;
    // Names are compared whole, so "Mixing Renderer9" in one list is not satisfied by "Mixing
    // Renderer9-1". That is how the cases tell the single renderer of a one-stream file from the
    // numbered pair of a two-stream file.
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
    // The count is that of the streams in the file, not of the panels: the case with three streams
    // expects 3 here, although its absent list rules out a third renderer, decoder and convertor.
    EXPECT_EQ(w.player->GetVideoChannelCount(), c.videoStreams);

    const QStringList names = w.player->GraphElementNames();
    for (const QString& name : c.present)
        EXPECT_TRUE(names.contains(name))
            << name.toStdString() << " in " << names.join(", ").toStdString();
    for (const QString& name : c.absent)
        EXPECT_FALSE(names.contains(name)) << name.toStdString();

    // A file with sound only is accepted by Open, yet no decoder, renderer or sound output is
    // built, so the state stays Empty and the panel gets no source. There is nothing to grab or
    // play, and the case ends here.
    if (c.videoStreams == 0) {
        EXPECT_EQ(w.player->GetState(), Empty);
        EXPECT_FALSE(w.panel1->HasSource());
        return;
    }
    EXPECT_EQ(w.player->GetState(), Stopped);
    EXPECT_NEAR(static_cast<double>(w.player->GetDurationMs()), 2000.0, 150.0);
    // Open returning true does not promise a picture yet. Waiting for the first delivered one
    // keeps the grab below from racing the streaming side.
    ASSERT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > 0; }));

    QImage first;
    ASSERT_TRUE(w.player->GrabFrame(0, first));
    EXPECT_EQ(first.size(), QSize(320, 240));
    EXPECT_TRUE(Near(Pixel(first, 0.25, 0.25), test::kTopLeft));

    const bool second = c.videoStreams >= 2;
    EXPECT_EQ(w.panel2->HasSource(), second);
    // A small grey image serves as a marker: a refused grab has to leave its 4 x 4 size alone,
    // while a successful one replaces it with the picture of the second stream.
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
    // Index 2 is refused in every case that gets this far, also for the file with three streams,
    // because only two channels have a panel and a chain.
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

// One row of the state table: the operation, the answer it has to give and the state right after
// it. Rows are not independent, since each starts in the state the row before it left behind, so
// inserting or moving one changes what the following rows mean.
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
        // The switch handles each enumerator, but an enum may hold other values as far as the
        // language is concerned, so the lambda still needs a return on this path.
        return false;
    };
    for (const Step& s : beforeOpen) {
        EXPECT_EQ(run(s.op), s.answer) << static_cast<int>(s.op);
        EXPECT_EQ(w.player->GetState(), s.state);
    }

    // From here on the same player has a file open. The first rows below rely on the clip being
    // cued but not running, which is why Stop is refused and Pause answers true without changing
    // the state.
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
    // A closed player answers -1, which is different from the Empty of a player that is bound but
    // has nothing opened, as at the top of this test.
    EXPECT_EQ(w.player->GetState(), -1);
    EXPECT_FALSE(w.player->Play());
}

TEST(MediaPlayerStates, EverythingIsHarmlessWithoutAGraph)
{
    // This player is made without the fixture, so the sound sink is chosen here, before the player
    // exists. The last argument 0 keeps a value that is already set in the environment, so a run
    // can still pick its own sink.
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
    // Without a graph a grab answers true and leaves the image alone. That differs from an open
    // file that lacks the channel, where the answer is false, so true alone does not prove that a
    // picture was taken.
    EXPECT_TRUE(player.GrabFrame(0, untouched));
    EXPECT_EQ(untouched.size(), QSize(2, 2));
    // The same split holds for mirror and flip: true here, where there is no graph at all, but
    // false for a channel that an opened file does not have.
    EXPECT_TRUE(player.SetMirror(0, true));
    EXPECT_TRUE(player.SetFlip(1, true));
    EXPECT_TRUE(player.RefreshStill());
    EXPECT_FALSE(player.RepaintAll());
    EXPECT_FALSE(player.RepaintFirst(nullptr));
    EXPECT_TRUE(player.StopAndClose());

    // Opening with no path does nothing either.
    PlayerWindow w;
    EXPECT_FALSE(w.player->Open(QString(), 0, -1));
    // An empty path leaves the bound graph in place, so the state is still Empty. A broken file
    // that is refused ends at -1 with no graph.
    EXPECT_EQ(w.player->GetState(), Empty);
}

// ---- Seeking, the position at the end, and the rate.

TEST(MediaPlayerPosition, SeekMovesThePictureAndTheEndAnswersTheDuration)
{
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::Pcm, 2.0})));
    const std::uint64_t duration = w.player->GetDurationMs();
    // Makes sure that the seek to 1000 ms below lands well inside the clip and not at its end.
    ASSERT_GT(duration, 1500u);

    // The count is taken before the seek so that Settle can tell the picture made by the seek from
    // the one that was already on the panel. Read after the seek, it might already include the new
    // picture.
    const auto frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->SeekMs(1000));
    ASSERT_TRUE(w.Settle(frames));
    EXPECT_NEAR(static_cast<double>(w.player->GetPositionMs()), 1000.0, 40.0);

    ASSERT_TRUE(w.player->Play());
    // The comparison is exact because the player reports the duration itself once the end is
    // reached. Playback starts at about 1000 ms of a 2 s clip, so the end is roughly one second
    // away and the 6 s limit is only slack.
    ASSERT_TRUE(WaitFor([&] { return w.player->GetPositionMs() == duration; }, 6000));
    // Reaching the end does not stop the graph by itself; the state is Running until Stop is
    // called.
    EXPECT_EQ(w.player->GetState(), Running);
    // Stopped at the end, Play starts again from the beginning.
    ASSERT_TRUE(w.player->Stop());
    EXPECT_EQ(w.player->GetPositionMs(), duration);
    ASSERT_TRUE(w.player->Play());
    EXPECT_LT(w.player->GetPositionMs(), 500u);
    // Two bounds are needed: above 100 ms shows that the clip really moves after the restart, and
    // below the duration rules out a position still stuck at the old end.
    EXPECT_TRUE(WaitFor([&] {
        const auto p = w.player->GetPositionMs();
        return p > 100 && p < duration;
    }));
}

// The rate asked for, the rate reported while stopped, and the rate reported once the graph runs.
// Asking for 3.0 reads back as 3.0 until Play, and as 2.0 from then on.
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
    // A rate outside the playable range is still accepted with true and kept unchanged while
    // stopped; the limits come into effect only when the rate is applied by Play or set on a
    // running graph.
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
    // The orientation is set first and the count read next, so the picture that Settle waits for
    // is the one RefreshStill produces with the new orientation.
    const auto frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->RefreshStill());
    ASSERT_TRUE(w.Settle(frames));
    QImage image;
    ASSERT_TRUE(w.player->GrabFrame(0, image));
    // The corners are sampled at a quarter and three quarters of the width and height, the middle
    // of each coloured quadrant, so that blending along the borders between the colours does not
    // matter.
    EXPECT_TRUE(Near(Pixel(image, 0.25, 0.25), c.topLeft))
        << Pixel(image, 0.25, 0.25).name().toStdString();
    EXPECT_TRUE(Near(Pixel(image, 0.75, 0.75), c.bottomRight));
}

// Mirror swaps left and right, flip swaps top and bottom. With mirror alone the top left shows the
// clip's top right colour; with both the picture is turned by half a circle, and the top left
// shows the bottom right colour.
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
    // A refused file takes the graph down with it, so the state is -1 and not the Empty the window
    // started with.
    if (!c.mayOpen) {
        EXPECT_FALSE(opened);
        EXPECT_EQ(w.player->GetState(), -1);
        EXPECT_FALSE(w.player->HasGraph());
        return;
    }
    // For these kinds mayOpen allows both outcomes, so a refusal passes as well and ends the test.
    if (!opened)
        return;
    // Whatever plays of it, the player keeps answering and closes cleanly.
    w.player->Play();
    // The condition never becomes true, so this is simply a pause of 1.5 s in which the damaged
    // stream can run into its fault. The result is ignored on purpose, and so are those of the
    // grab and the position after it: only getting an answer counts.
    WaitFor([] { return false; }, 1500);
    QImage image;
    w.player->GrabFrame(0, image);
    w.player->GetPositionMs();
    EXPECT_TRUE(w.player->StopAndClose());
    EXPECT_EQ(w.player->GetState(), -1);
}

// The asynchronous open finds the streams by their news, not by waiting: every broken file is
// answered, and one that the synchronous open refuses is refused.
TEST_P(MediaPlayerBrokenFile, IsAnsweredByAnAsynchronousOpen)
{
    const BrokenCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = test::MakeBrokenFile(c.kind, dir.path());
    PlayerWindow w;
    std::vector<std::pair<std::uint64_t, bool>> answers;
    // Connected before OpenAsync so that no answer can be missed, however early it comes. The
    // ticket is kept with each answer to match it with the value OpenAsync returns.
    QObject::connect(w.player.get(), &MediaPlayer::opened,
                     [&](std::uint64_t ticket, bool ok) { answers.emplace_back(ticket, ok); });
    const std::uint64_t ticket = w.player->OpenAsync(path, 0, -1);
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.front().first, ticket);
    if (!c.mayOpen) {
        EXPECT_FALSE(answers.front().second);
        EXPECT_FALSE(w.player->HasGraph());
    }
    // Holds for refused and accepted files alike: once the answer has been given, no open is
    // pending.
    EXPECT_FALSE(w.player->Opening());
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
    // The clip lasts 0.5 s and the sleep below 1.5 s, so its end is certain to lie in the past
    // when the next file is opened on the same player. Sleeping runs no event loop, which leaves
    // the message unhandled until then.
    ASSERT_TRUE(w.player->Play());
    // The end of the short clip is posted while the UI thread does not look.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(w.player->Open(next, 0, -1));
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 200);
    // An end wrongly credited to the new graph would show as a position equal to the duration.
    // Since the second clip is never played, the position also has to stay close to zero.
    EXPECT_LT(w.player->GetPositionMs(), w.player->GetDurationMs());
    EXPECT_LT(w.player->GetPositionMs(), 100u);
}

// ---- Pictures scaled for the panel, grabbed at the stream's own size.

TEST(MediaPlayerScaling, ThePanelGetsItsSizeAndTheGrabTheStreamsSize)
{
    PlayerWindow w; // panels of 320 x 240
    // A 16:9 clip on 4:3 panels, so neither the size nor the proportions of the stream can be
    // mistaken for those of the panel.
    ASSERT_TRUE(w.OpenAndCue(MakeClip({1, ClipAudio::None, 2.0, 640, 360})));
    ASSERT_NE(w.panel1->NewestFrame(), nullptr);
    // The frame is expected in device pixels, so the logical size of the panel is multiplied by
    // its pixel ratio. On a screen with ratio 2 a panel of 320 x 240 would need 640 x 480.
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
    // Settling alone may not be enough for the new size to arrive, so the width is polled. The
    // pointer is tested first because the panel may have no frame at that moment.
    ASSERT_TRUE(WaitFor(
        [&] { return w.panel1->NewestFrame() && w.panel1->NewestFrame()->width() == 480; }));
    EXPECT_TRUE(w.player->StopAndClose());
}

// ---- A stream that fails during playback.

// A colour-space converter that passes a number of pictures and then fails the stream the
// way a decoder meeting a broken file does: an error on the bus, nothing more downstream.
struct FailingConvert {
    // GObject treats a pointer to this structure as a pointer to its parent type, so the parent
    // instance has to be the first member; the same goes for the class structure below.
    GstBin parent;
};
struct FailingConvertClass {
    GstBinClass parent;
};
// Generates failing_convert_get_type, used for the registration in the test, and hooks up
// failing_convert_class_init and failing_convert_init by their names, so renaming either function
// breaks the link.
G_DEFINE_TYPE(FailingConvert, failing_convert, GST_TYPE_BIN)

void failing_convert_class_init(FailingConvertClass* klass)
{
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Failing convert",
                                          "Filter/Converter/Video", "Fails after 20 pictures",
                                          "tests");
}

// Builds identity followed by videoconvert inside the bin. The identity element comes first, so
// when it raises its error after 20 buffers nothing further reaches the converter. To the outside
// the bin looks like a plain converter with one "sink" and one "src" pad.
void failing_convert_init(FailingConvert* self)
{
    GstElement* identity = gst_element_factory_make("identity", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    g_object_set(identity, "error-after", 20, nullptr);
    // The bin takes over the two new elements, so they are not released here. They have to be in
    // the same bin before they can be linked.
    gst_bin_add_many(GST_BIN(self), identity, convert, nullptr);
    gst_element_link(identity, convert);
    // gst_element_get_static_pad hands out a reference of its own. The ghost pads keep what they
    // need from their targets, so both references are given back at the end, while the ghost pads
    // themselves belong to the bin.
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
    // Registered for this process only, without a plugin. GST_RANK_NONE keeps automatic element
    // selection from picking it, so it is used only where it is asked for by name.
    gst_element_register(nullptr, "tovrafailingconvert", GST_RANK_NONE, failing_convert_get_type());
    // The current factories are read and only the convertor is replaced, so the rest of the graph
    // is built as usual. This has to be done before the file is opened, because that is when the
    // elements are created.
    FilterFactories factories = w.player->filterFactories();
    factories.convertor = {"tovrafailingconvert"};
    w.player->SetFilterFactories(factories);
    int ends = 0;
    QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
    // Six seconds leave a clear gap to the 4 s limit below: an ordinary end of the clip would come
    // too late to satisfy the wait, so only the stream error can.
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

} // namespace
} // namespace tovra
