// The tracker on generated footage: after one drawn box it follows a plate and a head that
// move, grow and cross; where it loses the target the box stays, marked lost; a moved box
// tracks again up to the neighbouring key points; a cancelled job changes nothing.
#include "scene.h"

#include "privacy/boxtracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

using namespace tovra::privacy;
using namespace tovra::privacy::test;

namespace
{

const cv::Size k1080(1920, 1080);
constexpr int kPictures = 150;

struct PathCase {
    const char* name;
    std::vector<Target> targets;
    // The target drawn, and the picture it is drawn on.
    size_t drawn;
    int key;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.name;
}

const PathCase kPaths[] = {
    {"plate driving across", {{Look::Plate, {200, 700, 180, 46}, {1500, 640, 180, 46}, 0}}, 0, 0},
    {"plate coming closer", {{Look::Plate, {900, 500, 110, 28}, {760, 700, 330, 84}, 0}}, 0, 75},
    {"plate going away", {{Look::Plate, {600, 650, 320, 82}, {1000, 480, 120, 31}, 0}}, 0, 149},
    {"head on an arc", {{Look::Head, {150, 300, 110, 130}, {1600, 300, 110, 130}, 250}}, 0, 40},
    {"head growing", {{Look::Head, {1100, 400, 70, 84}, {900, 250, 220, 264}, -60}}, 0, 0},
    {"crossing, plate in front",
     {{Look::Head, {1500, 380, 120, 140}, {300, 440, 120, 140}, 0},
      {Look::Plate, {300, 470, 200, 52}, {1500, 430, 200, 52}, 0}},
     1,
     0},
    {"crossing, head in front",
     {{Look::Plate, {300, 470, 200, 52}, {1500, 430, 200, 52}, 0},
      {Look::Head, {1500, 380, 120, 140}, {300, 440, 120, 140}, 0}},
     1,
     75},
};

class TrackerPaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(TrackerPaths, OneDrawnBoxFollowsTheTarget)
{
    const PathCase& c = GetParam();
    Scene scene(k1080, kPictures, c.targets);
    BoxTrack track;
    track.SetKey(c.key, scene.TrueBox(c.drawn, c.key), scene.TimeMs(c.key));
    ASSERT_TRUE(Retrack(track, c.key, scene, {}, {}));

    int covered = 0;
    int close = 0;
    double worst = 1.0;
    for (int i = 0; i < kPictures; ++i) {
        const PictureBox* box = track.At(i);
        if (!box)
            continue;
        ++covered;
        const double overlap = IoU(box->rect, scene.TrueBox(c.drawn, i));
        worst = std::min(worst, overlap);
        close += overlap >= 0.5;
    }
    std::cout << c.name << ": IoU >= 0.5 on " << close << " of " << kPictures << " pictures, worst "
              << worst << "\n";
    EXPECT_EQ(covered, kPictures);
    EXPECT_GE(close, kPictures * 98 / 100);
}

INSTANTIATE_TEST_SUITE_P(Paths, TrackerPaths, ::testing::ValuesIn(kPaths));

TEST(Tracker, LostTargetLeavesTheBoxInPlace)
{
    struct Case {
        const char* name;
        Target target;
        // The first picture on which the target can no longer be followed.
        int gone;
    };
    const Case cases[] = {
        {"plate driving out of the picture",
         {Look::Plate, {1500, 600, 200, 52}, {2200, 600, 200, 52}},
         0},
        {"head vanishing", {Look::Head, {400, 400, 120, 140}, {800, 400, 120, 140}, 0, 60}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(k1080, 100, {c.target});
        int gone = c.gone;
        if (gone == 0) {
            // Half of the plate past the picture's edge.
            while (scene.TrueBox(0, gone).x + 100 < k1080.width)
                ++gone;
        }
        BoxTrack track;
        track.SetKey(0, scene.TrueBox(0, 0), 0);
        ASSERT_TRUE(Retrack(track, 0, scene, {}, {}));
        ASSERT_EQ(track.boxes.size(), 100u);
        // Lost within a few pictures of the target's going, then kept at one place.
        int firstLost = -1;
        for (int i = 1; i < 100; ++i) {
            if (track.At(i)->state == BoxState::Lost) {
                firstLost = i;
                break;
            }
            EXPECT_EQ(track.At(i)->state, BoxState::Tracked);
        }
        ASSERT_GE(firstLost, 0);
        EXPECT_LE(firstLost, gone + 6);
        for (int i = firstLost; i < 100; ++i) {
            EXPECT_EQ(track.At(i)->state, BoxState::Lost) << i;
            EXPECT_EQ(track.At(i)->rect, track.At(firstLost)->rect) << i;
        }
        EXPECT_GE(IoU(track.At(firstLost)->rect, scene.TrueBox(0, std::min(firstLost, gone))), 0.3);
    }
}

TEST(Tracker, MovedBoxTracksAgainUpToTheNeighbouringKeys)
{
    Scene scene(k1080, 150, {{Look::Plate, {200, 700, 180, 46}, {1500, 600, 240, 62}, 80}});
    BoxTrack track;
    // A box drawn beside the plate follows the asphalt; a second one, later, too.
    track.SetKey(0, {900, 200, 180, 46}, 0);
    ASSERT_TRUE(Retrack(track, 0, scene, {}, {}));
    ASSERT_TRUE(MoveBox(track, 110, {300, 150, 200, 50}, scene, {}, {}));
    const BoxTrack before = track;

    // The user moves the box onto the plate at picture 40.
    ASSERT_TRUE(MoveBox(track, 40, scene.TrueBox(0, 40), scene, {}, {}));
    EXPECT_TRUE(track.IsKey(0));
    EXPECT_TRUE(track.IsKey(40));
    EXPECT_TRUE(track.IsKey(110));
    int close = 0;
    for (int i = 1; i < 110; ++i)
        close += IoU(track.At(i)->rect, scene.TrueBox(0, i)) >= 0.5;
    EXPECT_GE(close, 109 * 98 / 100);
    // Beyond the key points on either side nothing changed.
    EXPECT_EQ(track.At(0)->rect, before.At(0)->rect);
    for (int i = 110; i < 150; ++i) {
        EXPECT_EQ(track.At(i)->rect, before.At(i)->rect) << i;
        EXPECT_EQ(track.At(i)->state, before.At(i)->state) << i;
    }
}

TEST(Tracker, LostBoxesDoNotReplaceBoxesFollowedFromTheOtherSide)
{
    // The head is hidden behind something for pictures 60 to 69.
    Scene scene(k1080, 150, {{Look::Head, {150, 300, 110, 130}, {1500, 380, 110, 130}, 0, 60, 70}});
    BoxTrack track;
    track.SetKey(0, scene.TrueBox(0, 0), 0);
    ASSERT_TRUE(Retrack(track, 0, scene, {}, {}));
    EXPECT_EQ(track.At(149)->state, BoxState::Lost);
    // The user puts a box on the head at the end: tracked back from there, the head is lost
    // again behind the cover, but the boxes before the cover, followed from the first key
    // point, stay where the head is.
    ASSERT_TRUE(MoveBox(track, 149, scene.TrueBox(0, 149), scene, {}, {}));
    int close = 0;
    int followed = 0;
    for (int i = 1; i < 149; ++i) {
        if (i >= 58 && i < 72)
            continue;
        ++followed;
        close += IoU(track.At(i)->rect, scene.TrueBox(0, i)) >= 0.5;
    }
    EXPECT_GE(close, followed * 98 / 100);
    ASSERT_EQ(track.boxes.size(), 150u);
}

// A recording whose pictures from some index on cannot be read (damaged on the card).
class DamagedScene : public Scene
{
public:
    DamagedScene(int count, std::vector<Target> targets, int damagedFrom)
        : Scene(k1080, count, std::move(targets)), m_damagedFrom(damagedFrom)
    {
    }
    bool Read(int index, cv::Mat& picture) override
    {
        return index < m_damagedFrom && Scene::Read(index, picture);
    }

private:
    int m_damagedFrom;
};

TEST(Tracker, UnreadablePicturesKeepTheirBoxes)
{
    const Target plate{Look::Plate, {200, 700, 180, 46}, {1500, 640, 180, 46}, 0};
    struct Case {
        const char* name;
        int damagedFrom;
        int key;
        cv::Rect drawn;
    };
    const Case cases[] = {
        {"damaged after the key point", 40, 0, {200, 700, 180, 46}},
        {"damaged key point", 40, 60, {800, 670, 180, 46}},
        {"box drawn outside the picture", 100, 30, {2000, 2000, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedScene scene(100, {plate}, c.damagedFrom);
        BoxTrack track;
        track.SetKey(c.key, c.drawn, scene.TimeMs(c.key));
        ASSERT_TRUE(Retrack(track, c.key, scene, {}, {}));
        // Every picture still has its box; none is followed where nothing could be read.
        EXPECT_EQ(track.boxes.size(), 100u);
        for (int i = std::max(c.damagedFrom, c.key + 1); i < 100; ++i)
            EXPECT_EQ(track.At(i)->state, BoxState::Lost) << i;
    }
}

TEST(Tracker, CancelLeavesTheTrackAsItWas)
{
    Scene scene(k1080, 120, {{Look::Head, {150, 300, 110, 130}, {1600, 300, 110, 130}, 0}});
    BoxTrack track;
    track.SetKey(0, scene.TrueBox(0, 0), 0);
    ASSERT_TRUE(Retrack(track, 0, scene, {}, {}));
    const BoxTrack before = track;

    for (const int cancelAt : {0, 1, 30, 100}) {
        SCOPED_TRACE(cancelAt);
        std::atomic<bool> cancel{cancelAt == 0};
        int last = 0;
        JobControl control{&cancel, [&](int done, int total) {
                               EXPECT_LE(done, total);
                               EXPECT_GT(done, last);
                               last = done;
                               if (done >= cancelAt)
                                   cancel = true;
                           }};
        EXPECT_FALSE(MoveBox(track, 60, {700, 500, 110, 130}, scene, {}, control));
        ASSERT_EQ(track.boxes.size(), before.boxes.size());
        for (const auto& [picture, box] : before.boxes) {
            EXPECT_EQ(track.At(picture)->rect, box.rect);
            EXPECT_EQ(track.At(picture)->state, box.state);
        }
    }
}

} // namespace
