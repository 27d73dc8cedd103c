// The review tools' rules for what may be marked, cut and stepped, against a host that is no
// window: what plays is set per case, the position is a number, and the host counts the
// moves the tools ask of it.
#include "app/cliptools.h"
#include "app/reviewhost.h"
#include "app/reviewtools.h"
#include "clip/clipplan.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

constexpr char kFirst[] = "20161231_153000_N.avi";
constexpr char kSecond[] = "20161231_153100_E.avi";

class FakeHost : public ReviewHost
{
public:
    QWidget* owner() const override { return &m_owner; }
    ReviewSurfaces surfaces() const override { return {}; }
    int ShowNotify(const QString& title, const QString& message, int, int) override
    {
        notices << title + '|' + message;
        return 1;
    }
    const NowPlaying& nowPlaying() const override { return playing; }
    const GsensorTrack& gsensorTrack() const override { return m_gsensor; }
    const GpsTrack& gpsTrack() const override { return m_gps; }
    const OrientationSettings& orientation() const override { return m_orientation; }
    const RegionalSettings& regional() const override { return m_regional; }
    int64_t PositionMs() const override { return positionMs; }
    int VideoChannelCount() const override { return 2; }
    void Seek(int32_t ms) override { positionMs = ms; }
    bool StepFrame(int direction) override
    {
        ++steps;
        positionMs += 33 * direction;
        return true;
    }
    void SetPlaybackSpeed(double) override {}
    bool OpenAt(const QString&, int32_t) override { return false; }
    const Selection& selection() const override { return m_selection; }
    KindMask kindMask() const override { return KindMask{15}; }
    const RecordingLists& lists() const override { return m_lists; }
    int RecordingCount() const override { return 0; }
    ListRows DayRows(int) const override { return {}; }
    RecordingTrack ReadTrack(const QString&) override { return {}; }

    // What plays: a recording by name, kind and state, at a position.
    void Show(const char* name, PlaybackKind kind, PlayState state, int64_t atMs)
    {
        playing.m_strFileName = QString::fromLatin1(name);
        playing.m_nPlaybackKind = kind;
        playing.m_nPlayState = state;
        positionMs = atMs;
    }

    NowPlaying playing;
    int64_t positionMs = 0;
    int steps = 0;
    QStringList notices;

private:
    mutable QWidget m_owner;
    GsensorTrack m_gsensor;
    GpsTrack m_gps;
    OrientationSettings m_orientation;
    RegionalSettings m_regional;
    Selection m_selection;
    RecordingLists m_lists;
};

int64_t CameraMs(const char* name, int64_t atMs)
{
    return *clip::ParseMoment(name) + atMs;
}

// I and O mark the moment on screen only while a video is open; otherwise the marks stay.
struct MarkCase {
    const char* label;
    PlaybackKind kind;
    PlayState state;
    bool marks;
};

class ReviewHostMarks : public ::testing::TestWithParam<MarkCase>
{
};

TEST_P(ReviewHostMarks, MarkTheMomentOnlyWhileAVideoIsOpen)
{
    const MarkCase& c = GetParam();
    FakeHost host;
    ClipTools clips(host);
    host.Show(kFirst, PlaybackKind::Continuous, kPlayPlaying, 1000);
    ASSERT_TRUE(clips.MarkIn());
    ASSERT_TRUE(clips.MarkOut());

    host.Show(kSecond, c.kind, c.state, 4000);
    EXPECT_EQ(clips.MarkIn(), c.marks);
    EXPECT_EQ(clips.MarkOut(), c.marks);
    for (const std::optional<ClipMark>& mark : {clips.in(), clips.out()}) {
        ASSERT_TRUE(mark);
        const char* name = c.marks ? kSecond : kFirst;
        const int64_t atMs = c.marks ? 4000 : 1000;
        EXPECT_EQ(mark->name, name);
        EXPECT_EQ(mark->atMs, atMs);
        EXPECT_EQ(mark->cameraMs, CameraMs(name, atMs));
    }
    EXPECT_TRUE(host.notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    States, ReviewHostMarks,
    ::testing::Values(MarkCase{"Playing", PlaybackKind::Event, kPlayPlaying, true},
                      MarkCase{"Paused", PlaybackKind::Parking, kPlayPaused, true},
                      MarkCase{"Stopped", PlaybackKind::Event, kPlayStopped, false},
                      MarkCase{"PhotoShown", PlaybackKind::Photo, kPlayStopped, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The clip window opens only on a stretch whose end comes after its start; any other pair
// of marks is refused with a notice and no window.
TEST(ReviewHostClips, MarksThatMakeNoStretchAreRefusedWithANotice)
{
    const QString missing = ClipDialog::Title() + "|I 키로 시작을, O 키로 끝을 표시하세요.";
    const QString backwards = ClipDialog::Title() + "|클립의 끝이 시작보다 뒤에 있어야 합니다.";
    struct Case {
        const char* label;
        const char* inName; // null: no start mark
        int64_t inMs;
        const char* outName; // null: no end mark
        int64_t outMs;
        QString notice;
    };
    const Case cases[] = {
        {"NoMarks", nullptr, 0, nullptr, 0, missing},
        {"OnlyStart", kFirst, 1000, nullptr, 0, missing},
        {"OnlyEnd", nullptr, 0, kFirst, 1000, missing},
        {"EndBeforeStart", kFirst, 3000, kFirst, 1000, backwards},
        {"EndAtStart", kFirst, 2000, kFirst, 2000, backwards},
        {"EndInAnEarlierRecording", kSecond, 0, kFirst, 59000, backwards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeHost host;
        ClipTools clips(host);
        if (c.inName) {
            host.Show(c.inName, PlaybackKind::Event, kPlayPaused, c.inMs);
            ASSERT_TRUE(clips.MarkIn());
        }
        if (c.outName) {
            host.Show(c.outName, PlaybackKind::Event, kPlayPaused, c.outMs);
            ASSERT_TRUE(clips.MarkOut());
        }
        EXPECT_EQ(clips.OpenMarked(), nullptr);
        EXPECT_EQ(clips.window(), nullptr);
        EXPECT_EQ(host.notices, QStringList{c.notice});
    }
}

// A frame step moves only a paused video; while it plays, is stopped or a photo shows, the
// keys ask nothing of the player.
TEST(ReviewHostSteps, OnlyAPausedVideoSteps)
{
    struct Case {
        const char* label;
        PlaybackKind kind;
        PlayState state;
        bool steps;
    };
    const Case cases[] = {
        {"Paused", PlaybackKind::Event, kPlayPaused, true},
        {"Playing", PlaybackKind::Event, kPlayPlaying, false},
        {"Stopped", PlaybackKind::Continuous, kPlayStopped, false},
        {"PhotoShown", PlaybackKind::Photo, kPlayStopped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeHost host;
        ReviewTools review(host);
        host.Show(kFirst, c.kind, c.state, 2000);
        EXPECT_EQ(review.StepFrame(+1), c.steps);
        EXPECT_EQ(review.StepFrame(-1), c.steps);
        EXPECT_EQ(host.steps, c.steps ? 2 : 0);
    }
}

} // namespace
} // namespace tovra
