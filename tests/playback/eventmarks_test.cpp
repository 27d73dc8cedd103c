// Event marks: where the G-sensor reading jumps, the next mark from a position, and the
// marks drawn over the graph and the slider.
#include "playback/eventmarks.h"
#include "playback/graphstatic.h"
#include "skin/bitmapslider.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovra
{
namespace
{

// A track of samples every 100 ms: still (gravity on z, a little noise) with bumps of the
// given height starting at the given seconds and lasting 0.4 s.
struct Bump {
    double at;
    double height;
    double length = 0.4;
};

GsensorSlots Track(double seconds, const std::vector<Bump>& bumps)
{
    GsensorSlots slots{};
    const int n = int(seconds * 10);
    for (int i = 0; i < n && i < kGsensorSlots; ++i) {
        const double t = (i + 1) * 0.1;
        double x = 0.02 * std::sin(i * 1.7), y = 0.02 * std::cos(i * 2.3), z = 1.0;
        for (const Bump& b : bumps)
            if (t >= b.at && t < b.at + b.length) {
                x -= 0.8 * b.height;
                y += 0.3 * b.height;
                z += 0.5 * b.height;
            }
        slots[size_t(i)] = {uint32_t((i + 1) * 100), float(x), float(y), float(z)};
    }
    return slots;
}

TEST(EventMarks, FoundWhereTheReadingJumps)
{
    struct Case {
        const char* what;
        std::vector<Bump> bumps;
        std::vector<uint32_t> marks;
    };
    const Case cases[] = {
        {"a still car", {}, {}},
        {"a small bump stays below the threshold", {{5.0, 0.8}}, {}},
        {"one hard bump", {{5.0, 3.0}}, {5000}},
        {"two bumps close together are one event", {{5.0, 3.0}, {5.8, 3.0}}, {5000}},
        {"two events", {{5.0, 3.0}, {20.0, 2.0}}, {5000, 20000}},
        // A reading that jumps and stays there is one event: the baseline follows it.
        {"a lasting change", {{8.0, 3.0, 30.0}}, {8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindEventMarks(Track(30, c.bumps)), c.marks);
    }
    EXPECT_TRUE(FindEventMarks(GsensorSlots{}).empty());
}

TEST(EventMarks, NextMarkFromThePosition)
{
    const std::vector<uint32_t> marks{1000, 5000, 9000};
    struct Case {
        int64_t position;
        std::optional<uint32_t> next;
    };
    for (const Case& c : {Case{0, 1000}, Case{999, 5000}, Case{1000, 5000}, Case{4000, 5000},
                          Case{8800, std::nullopt}, Case{9000, std::nullopt}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(NextEventMark(marks, c.position), c.next);
    }
    EXPECT_EQ(NextEventMark({}, 0), std::nullopt);
}

bool IsMarkColour(QRgb c)
{
    return std::abs(qRed(c) - kEventMarkColour.red()) < 30 &&
           std::abs(qGreen(c) - kEventMarkColour.green()) < 30 &&
           std::abs(qBlue(c) - kEventMarkColour.blue()) < 30;
}

TEST(EventMarks, DrawnOverTheGraphAndTheSlider)
{
    using G = GraphGeometry;
    // The graph: a mark at 30 s stands in the middle of the 60-second plot; one beyond the
    // plot's end stays at its right edge.
    QImage graph(630, 108, QImage::Format_RGB32);
    graph.fill(Qt::black);
    {
        QPainter p(&graph);
        PaintGraphMarks(p, {30000, 90000});
    }
    const int middle = G::kLeft + int(30000 * G::kPixelsPerMs);
    EXPECT_TRUE(IsMarkColour(graph.pixel(middle, G::kTop - 3)));
    EXPECT_TRUE(IsMarkColour(graph.pixel(G::kRight, G::kTop - 3)));
    EXPECT_FALSE(IsMarkColour(graph.pixel(middle - 20, G::kTop - 3)));

    // The slider: ticks at the thumb positions of the marks, none for a mark past the range.
    SliderMetrics m;
    m.width = 600;
    m.thumbWidth = 20;
    m.min = 0;
    m.max = 60000;
    QImage slider(600, 16, QImage::Format_RGB32);
    slider.fill(Qt::black);
    {
        QPainter p(&slider);
        PaintSliderMarks(p, 16, m, {15000, 70000});
    }
    EXPECT_TRUE(IsMarkColour(slider.pixel(m.PosToPixel(15000), 1)));
    EXPECT_TRUE(IsMarkColour(slider.pixel(m.PosToPixel(15000), 14)));
    EXPECT_FALSE(IsMarkColour(slider.pixel(m.PosToPixel(15000), 8)));
    int marked = 0;
    for (int x = 0; x < 600; ++x)
        marked += IsMarkColour(slider.pixel(x, 1));
    EXPECT_EQ(marked, 3); // one tick, three pixels wide
}

} // namespace
} // namespace tovra
