/*
 * Checks the acceleration track and the graph drawn from it. Buffers are made of a byte size
 * followed by x, y, z floats; the track spreads the samples over the recording's duration, finds
 * the one for a position and writes its labels. The same slots are then drawn onto a plain
 * background, and single pixels tell whether curves and cursor are where the scale puts them.
 * Damaged sizes and values that are not finite must end as no data.
 */
#include "playback/graphstatic.h"
#include "playback/gsensortrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tovra
{
namespace
{

// The size is written as given and apart from the number of samples, so it can be negative or
// larger than what follows. Samples are 12 bytes each from byte 4 on, and the loop stops where the
// next would pass the end: 4 + 12 * 1365 = 16384.
std::vector<uint8_t> Buffer(int32_t size, int samples, float x = 0, float y = 0, float z = 0)
{
    std::vector<uint8_t> b(kTelemetryBufferSize, 0);
    std::memcpy(b.data(), &size, 4);
    for (int i = 0; i < samples && 4 + 12 * i + 12 <= kTelemetryBufferSize; ++i) {
        const float v[3] = {x, y, z};
        std::memcpy(&b[static_cast<std::size_t>(4 + 12 * i)], v, 12);
    }
    return b;
}

// A slot with time 0 counts as unused.
int Count(const GsensorTrack& t)
{
    int n = 0;
    for (const GsensorSample& s : t.Slots())
        n += s.time != 0;
    return n;
}

TEST(GsensorTrack, SizesAndTimes)
{
    // Sample i, from 0, is stamped (duration / samples) * (i + 1), with the division first: 60000
    // / 600 puts the first at 100 and the last at 60000. For INT64_MAX and two samples the step's
    // low 32 bits are 0xFFFFFFFF, and twice the step leaves 0xFFFFFFFE.
    const struct {
        const char* what;
        int32_t size;
        int64_t duration;
        int samples;
        uint32_t firstTime;
        uint32_t lastTime;
        int reportedSize;
    } cases[] = {
        {"no data", 0, 60000, 0, 0, 0, 0},
        {"below one sample", 11, 60000, 0, 0, 0, 11},
        {"600 samples over a minute", 4 + 12 * 600, 60000, 600, 100, 60000, 4 + 12 * 600},
        {"larger than the buffer is bounded by it", 100000, 136500, 1365, 100, 136500, 16384},
        {"negative is no data", -5, 60000, 0, 0, 0, 0},
        {"a duration beyond 32 bits keeps the times' low bits", 4 + 12 * 2, INT64_MAX, 2,
         0xFFFFFFFFu, 0xFFFFFFFEu, 4 + 12 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is full of samples in every case, so the count can only come from the size
        // field.
        std::vector<uint8_t> b = Buffer(c.size, 1365, 1.0f);
        GsensorTrack t;
        t.Load(b.data(), c.duration);
        EXPECT_EQ(t.GsensorSize(), c.reportedSize);
        EXPECT_EQ(Count(t), c.samples);
        if (c.samples > 0) {
            EXPECT_EQ(t.Slots()[0].time, c.firstTime);
            EXPECT_EQ(t.Slots()[static_cast<std::size_t>(c.samples - 1)].time, c.lastTime);
        }
    }
}

TEST(GsensorTrack, FindAndLabels)
{
    std::vector<uint8_t> b = Buffer(4 + 12 * 600, 600, -0.25f, 1.0f, 0.0f);
    GsensorTrack t;
    t.Load(b.data(), 60000);
    const GsensorSample* s = t.Find(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->time, 100u);
    EXPECT_EQ(t.Find(150)->time, 200u);
    // The search wants a sample later than the position, so the end finds nothing although the
    // last sample has time 60000.
    EXPECT_EQ(t.Find(60000), nullptr);
    EXPECT_EQ(GsensorTrack::Label('X', s->x), "X : -0.2500");
    EXPECT_EQ(GsensorTrack::Label('Y', s->y), "Y : +1.0000");
    EXPECT_EQ(GsensorTrack::Label('Z', s->z), "Z : +0.0000");
    // The reset text has no sign, which tells it from a measured zero, shown as +0.0000.
    EXPECT_EQ(GsensorTrack::ResetLabel('X'), "X : 0.0000");
}

TEST(CGraphStatic, CurvesAndCursorLandWhereTheScaleSays)
{
    using G = GraphGeometry;
    QImage background(630, 108, QImage::Format_RGB32);
    background.fill(QColor(20, 20, 20));
    std::vector<uint8_t> b = Buffer(4 + 12 * 600, 600, 1.0f, -2.0f, 0.0f);
    GsensorTrack t;
    t.Load(b.data(), 60000);
    const QImage img = DrawGraph(background, &t.Slots(), 30000);
    // The samples are constant, so the curves are level lines. One unit is 9 pixels, and image
    // rows grow downward: 1.0 lies 9 rows above zero, -2.0 lies 18 below.
    const int mid = G::kLeft + 200;                                     // any x inside the curves
    EXPECT_EQ(img.pixelColor(mid, G::kZero - 9), QColor(250, 0, 250));  // X = 1.0, 9 px up
    EXPECT_EQ(img.pixelColor(mid, G::kZero + 18), QColor(0, 250, 250)); // Y = -2.0
    EXPECT_EQ(img.pixelColor(mid, G::kZero), QColor(250, 250, 0));      // Z = 0
    const int cursorX = static_cast<int>(G::kLeft + 30000 * G::kPixelsPerMs);
    EXPECT_EQ(img.pixelColor(cursorX, G::kTop + 3), QColor(255, 255, 255));
    // Past 60 s the cursor stays at the right edge of the plot.
    const QImage late = DrawGraph(background, &t.Slots(), 90000);
    EXPECT_EQ(late.pixelColor(G::kRight, G::kTop + 3), QColor(255, 255, 255));
    // No cursor and no samples: only the background.
    const QImage empty = DrawGraph(background, nullptr, 0);
    EXPECT_EQ(empty.pixelColor(mid, G::kZero), QColor(20, 20, 20));
}

TEST(GsensorTrack, ValuesThatAreNotNumbersShowAsNoData)
{
    using G = GraphGeometry;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        // Only X is varied. A null label leaves the text unchecked: the largest float is finite,
        // but its curve lies far off the plot.
        float x;
        const char* label;
        bool drawn; // the X curve shows in the plot
    } cases[] = {
        {"not a number", nan, "X : 0.0000", false},
        {"infinite", inf, "X : 0.0000", false},
        {"minus infinite", -inf, "X : 0.0000", false},
        {"the largest float", std::numeric_limits<float>::max(), nullptr, false},
        {"an ordinary value", 1.0f, "X : +1.0000", true},
    };
    QImage background(630, 108, QImage::Format_RGB32);
    background.fill(QColor(20, 20, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = Buffer(4 + 12 * 600, 600, c.x, 0.0f, 0.0f);
        GsensorTrack t;
        t.Load(b.data(), 60000);
        const GsensorSample* s = t.Find(0);
        // The sample keeps its slot and time even when its value is unusable.
        ASSERT_TRUE(s);
        if (c.label) {
            EXPECT_EQ(GsensorTrack::Label('X', s->x), c.label);
        }
        // Y and Z stay drawn; X only where it is a number on the plot.
        const QImage img = DrawGraph(background, &t.Slots(), 0);
        const int mid = G::kLeft + 200;
        // Y and Z both lie on the zero line here, and Z's colour is the one on top.
        EXPECT_EQ(img.pixelColor(mid, G::kZero), QColor(250, 250, 0));
        // Counts over the full height, so a bad value drawn at the plot's edge instead of left out
        // would be noticed too.
        int xPixels = 0;
        for (int y = 0; y < img.height(); ++y)
            xPixels += img.pixelColor(mid, y) == QColor(250, 0, 250);
        EXPECT_EQ(xPixels > 0, c.drawn);
    }
}

} // namespace
} // namespace tovra
