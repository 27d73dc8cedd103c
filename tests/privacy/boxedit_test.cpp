// The user's edits of a box set as plain steps: what a press touches, where a drag takes a
// box, a drawn box, a moved box as a key point, and which boxes show at a moment.
#include "privacy/boxedit.h"

#include <gtest/gtest.h>

namespace tovra::privacy
{
namespace
{

// The clamped results expected by the drag and spanning tests are worked out from these 640 by 480
// pixels, so another size needs new numbers there.
const cv::Size kPicture(640, 480);

struct TouchCase {
    const char* name;
    cv::Point point;
    std::optional<Grip> grip; // nullopt: no box
};

// The box 100,100 200x100, with an edge reach of 5.
const TouchCase kTouches[] = {
    {"inside", {200, 150}, Grip::Inside},
    {"left edge", {101, 150}, Grip::Left},
    {"just outside the left edge", {96, 150}, Grip::Left},
    {"right edge", {298, 150}, Grip::Right},
    {"top edge", {200, 100}, Grip::Top},
    {"bottom edge", {200, 199}, Grip::Bottom},
    {"top left corner", {100, 100}, Grip::TopLeft},
    {"top right corner", {299, 101}, Grip::TopRight},
    {"bottom left corner", {102, 198}, Grip::BottomLeft},
    {"bottom right corner", {303, 203}, Grip::BottomRight},
    {"beyond the reach", {94, 150}, std::nullopt},
    {"far away", {500, 400}, std::nullopt},
};

// With a reach of 5, x 96 lies 4 pixels outside the left edge at 100 and still counts, while x 94
// lies 6 outside and misses. The far edges are at x 300 and y 200, so 303,203 is within reach of
// both and gives the corner rather than either edge.
TEST(BoxEdit, APressTouchesTheBoxPartUnderIt)
{
    const std::vector<ShownBox> shown{{7, cv::Rect(100, 100, 200, 100), BoxState::User}};
    for (const TouchCase& c : kTouches) {
        const auto touch = TouchAt(shown, c.point, 5);
        // A wrong hit or miss ends the test here, so inside the branch below both touch and c.grip
        // hold a value.
        ASSERT_EQ(touch.has_value(), c.grip.has_value()) << c.name;
        if (touch) {
            EXPECT_EQ(touch->grip, *c.grip) << c.name;
            EXPECT_EQ(touch->track, 7) << c.name;
        }
    }
}

TEST(BoxEdit, TheBoxOnTopWinsAndASmallBoxKeepsAnInside)
{
    // The second box lies wholly within the first and comes later in the list, which is what puts
    // it on top.
    const std::vector<ShownBox> shown{{1, cv::Rect(0, 0, 300, 300), BoxState::Tracked},
                                      {2, cv::Rect(100, 100, 9, 9), BoxState::Tracked}};
    // The reach of 10 is wider than the 9 pixel box, so the point is within reach of all four
    // edges. Inside must still win, or a small box could be resized but never moved.
    const auto touch = TouchAt(shown, {104, 104}, 10);
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->track, 2);
    EXPECT_EQ(touch->grip, Grip::Inside);
}

struct DragCase {
    const char* name;
    Grip grip;
    cv::Point delta;
    cv::Rect result;
};

// The box 100,100 200x100 dragged in a 640x480 picture, sides at least 10.
const DragCase kDrags[] = {
    {"moved", Grip::Inside, {30, -20}, {130, 80, 200, 100}},
    {"moved past the left and top", Grip::Inside, {-500, -500}, {0, 0, 200, 100}},
    {"moved past the right and bottom", Grip::Inside, {1000, 1000}, {440, 380, 200, 100}},
    {"left edge out", Grip::Left, {-40, 99}, {60, 100, 240, 100}},
    {"left edge over the right", Grip::Left, {400, 0}, {290, 100, 10, 100}},
    {"right edge past the picture", Grip::Right, {900, 0}, {100, 100, 540, 100}},
    {"top edge", Grip::Top, {5, -30}, {100, 70, 200, 130}},
    {"bottom edge over the top", Grip::Bottom, {0, -500}, {100, 100, 200, 10}},
    {"top left corner", Grip::TopLeft, {-10, -10}, {90, 90, 210, 110}},
    {"bottom right corner", Grip::BottomRight, {20, 30}, {100, 100, 220, 130}},
    {"top right corner past the picture", Grip::TopRight, {500, -500}, {100, 0, 540, 200}},
    {"bottom left corner", Grip::BottomLeft, {50, 50}, {150, 100, 150, 150}},
};

// A move keeps the size and stops at the border: 640 - 200 = 440 and 480 - 100 = 380. A resize
// holds the opposite side still: the left edge pulled over the right one stops at 300 - 10 = 290.
// An edge grip ignores the other axis, so the 99 pixels down in the left edge case change nothing.
TEST(BoxEdit, ADragMovesOrResizesInsideThePicture)
{
    const cv::Rect box(100, 100, 200, 100);
    for (const DragCase& c : kDrags)
        EXPECT_EQ(Dragged(box, c.grip, c.delta, kPicture, 10), c.result) << c.name;
}

TEST(BoxEdit, TwoCornersSpanABoxButAClickDoesNot)
{
    // The corners may come in either order; the box runs from the smaller to the larger coordinate
    // on each axis.
    EXPECT_EQ(Spanned({300, 200}, {100, 50}, kPicture, 6), cv::Rect(100, 50, 200, 150));
    // Cut at the picture's edge: 640 - 600 = 40 wide and 480 - 400 = 80 high.
    EXPECT_EQ(Spanned({600, 400}, {900, 900}, kPicture, 6), cv::Rect(600, 400, 40, 80));
    // One short side is enough to refuse: 3 pixels wide is under the minimum of 6, although the
    // height is 80.
    EXPECT_TRUE(Spanned({100, 100}, {103, 180}, kPicture, 6).empty());
    // Both corners lie beyond the picture, so nothing is left after the cut.
    EXPECT_TRUE(Spanned({700, 500}, {800, 600}, kPicture, 6).empty());
}

TEST(BoxEdit, DrawnAndMovedBoxesAreKeyPoints)
{
    BoxSet set;
    set.recording = "R";
    // Both boxes are drawn on picture 10 at 333 ms, so the ids must differ by themselves and not
    // through the moment or the place.
    const int a = AddDrawn(set, Channel::Front, 10, 333, {1, 2, 30, 40});
    const int b = AddDrawn(set, Channel::Rear, 10, 333, {5, 5, 50, 50});
    EXPECT_NE(a, b);
    ASSERT_EQ(set.tracks.size(), 2u);
    EXPECT_EQ(set.Find(a)->kind, TargetKind::Drawn);
    EXPECT_TRUE(set.Find(a)->IsKey(10));
    EXPECT_EQ(set.Find(b)->channel, Channel::Rear);

    // Tracked boxes around a moved one stay; the moved picture becomes a key point.
    set.Find(a)->boxes[11] = PictureBox{{2, 2, 30, 40}, BoxState::Lost, 366};
    // Picture 11 already holds a lost box, so this checks that a key point replaces an existing
    // entry and not just fills a gap.
    ASSERT_TRUE(SetKeyBox(set, a, 11, 366, {20, 20, 30, 40}));
    EXPECT_TRUE(set.Find(a)->IsKey(11));
    EXPECT_EQ(set.Find(a)->At(11)->rect, cv::Rect(20, 20, 30, 40));
    EXPECT_TRUE(set.Find(a)->IsKey(10));
    // No track has the id 99, so the edit reports failure.
    EXPECT_FALSE(SetKeyBox(set, 99, 11, 366, {20, 20, 30, 40}));
    EXPECT_TRUE(set.Remove(a));
    EXPECT_EQ(set.Find(a), nullptr);
}

struct MomentCase {
    const char* name;
    int64_t timeMs;
    std::vector<int> tracks; // shown, in order
};

// Each track is judged by its own last picture at or before the moment. At 640 the late track's
// picture is 140 ms old and still shows; at 660 it is 160 ms old and drops out, while the first
// track has its picture at 600 and stays.
TEST(BoxEdit, TheBoxesOfAMomentAreThoseOfItsPicture)
{
    BoxSet set;
    BoxTrack one;
    one.channel = Channel::Front;
    // The box's x equals its picture number, so a result tells which picture it was taken from.
    for (int p = 0; p < 10; ++p)
        one.boxes[p] = PictureBox{{p, 0, 10, 10}, BoxState::Tracked, p * 100};
    // The expected lists rely on ids being handed out from 1 in the order of adding.
    set.Add(one);
    BoxTrack late;
    late.channel = Channel::Front;
    late.boxes[5] = PictureBox{{0, 50, 10, 10}, BoxState::User, 500};
    set.Add(late);
    // This track has a box at 0 ms too; the front channel's lists would show id 3 if channels were
    // mixed.
    BoxTrack rear;
    rear.channel = Channel::Rear;
    rear.boxes[0] = PictureBox{{0, 0, 10, 10}, BoxState::User, 0};
    set.Add(rear);

    // Pictures 100 ms apart, shown up to 150 ms past their moment.
    const MomentCase cases[] = {
        {"before everything", -1, {}},      {"the first picture", 0, {1}},
        {"between two pictures", 250, {1}}, {"the late track's picture", 500, {1, 2}},
        {"just after it", 640, {1, 2}},     {"past the late track's slack", 660, {1}},
        {"the last picture", 900, {1}},     {"within the slack of the last", 1040, {1}},
        {"past the end", 1100, {}},
    };
    for (const MomentCase& c : cases) {
        std::vector<int> ids;
        for (const ShownBox& s : ShownBoxesAt(set, Channel::Front, c.timeMs, 150))
            ids.push_back(s.track);
        EXPECT_EQ(ids, c.tracks) << c.name;
    }
    // Picture 2 is at 200 ms and picture 3 at 300 ms, so 250 must give x 2, even though both are
    // equally near.
    const auto between = ShownBoxesAt(set, Channel::Front, 250, 150);
    ASSERT_EQ(between.size(), 1u);
    EXPECT_EQ(between[0].rect.x, 2) << "the picture at or before the moment";
    EXPECT_EQ(ShownBoxesAt(set, Channel::Rear, 20, 50).size(), 1u);
}

} // namespace
} // namespace tovra::privacy
