// The start-up check of the installed filters, and a graph built with filters missing.
#include "app/playbackwords.h"
#include "support/playerfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovra
{
namespace
{

using test::ClipAudio;
using test::MakeClip;
using test::PlayerWindow;
using test::WaitFor;

// ---- The start-up filter check.

struct FilterCase {
    // Becomes the last part of the generated test's name, so it must be unique in the list and
    // hold only letters, digits or underscores.
    const char* label;
    // A false flag swaps that filter's factory list for a name that no element has; a true one
    // keeps the player's own list.
    bool source, video, audio, brightness;
    // 1 when nothing is missing, otherwise a negative code for the first gap in the order source
    // -1, video -2, audio -3, brightness -4.
    int expected;
    const char* title; // null: no message
    const char* message;
    int format;
};

class FilterCheck : public ::testing::TestWithParam<FilterCase>
{
};

// The order of the check matters when several filters are missing: with source and video both
// gone, the result is -1 and the one message is about the source.
TEST_P(FilterCheck, ReportsTheFirstMissingFilter)
{
    const FilterCase& c = GetParam();
    PlayerWindow w;
    // Starts from the player's own lists and changes a copy, so the filters a case leaves alone
    // stay as they were; the copy takes effect only when handed back below.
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
    // The callback stands in for the message box and answers 1. A missing source must still give
    // -1, so that answer must not become the result.
    const int r =
        FilterCheckAtStart(*w.player, [&](const QString& t, const QString& m, int wc, int f) {
            shown.push_back({t, m, wc, f});
            return 1;
        });
    EXPECT_EQ(r, c.expected);
    // Missing audio or brightness is told by the return code alone, so no message may have been
    // shown. Returning here also keeps the null title and message out of the comparisons below.
    if (!c.title) {
        EXPECT_TRUE(shown.empty());
        return;
    }
    // Stops the test unless exactly one message came, since the checks below read the first entry.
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
    // The channels are still counted as two although neither can be decoded.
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
    // Open has returned true even so, which leaves the state as the sign of the failed build.
    EXPECT_EQ(w.player->GetState(), Empty);
    EXPECT_FALSE(w.player->Play());
    EXPECT_EQ(w.player->GetState(), Empty);
    EXPECT_TRUE(w.player->StopAndClose());

    // The same player plays the next recording with every filter there.
    w.player->SetFilterFactories(FilterFactories::ForThisProcess());
    ASSERT_TRUE(w.OpenAndCue(MakeClip({2, ClipAudio::Aac, 2.0})));
    EXPECT_EQ(w.player->GetState(), Stopped);
    // Counted from here because cueing may already have delivered pictures; the wait below needs
    // at least four more, which shows that playback runs.
    const std::uint64_t frames = w.player->FramesDelivered(0);
    ASSERT_TRUE(w.player->Play());
    EXPECT_TRUE(WaitFor([&] { return w.player->FramesDelivered(0) > frames + 3; }));
    EXPECT_TRUE(w.player->StopAndClose());
}

} // namespace
} // namespace tovra
