/*
 * Turns a G-sensor track into a list of jump times and draws that list. FindEventMarks makes one
 * pass with running sums over a sliding window, and its times come out in rising order, which
 * NextEventMark relies on. Both painters restore the painter's state when done.
 */
#include "playback/eventmarks.h"

#include "playback/graphstatic.h"
#include "skin/bitmapslider.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <deque>

namespace tovra
{

std::vector<uint32_t> FindEventMarks(const GsensorSlots& slots, double threshold)
{
    std::vector<uint32_t> marks;
    struct Seen {
        uint32_t time;
        double x, y, z;
    };
    std::deque<Seen> window; // the samples of the second before the current one
    double sx = 0, sy = 0, sz = 0;
    bool above = false;
    for (const GsensorSample& s : slots) {
        if (s.time == 0)
            break;
        // A sample exactly 1000 ms older than the current one still counts; at 1001 ms it leaves
        // the window and the sums together.
        while (!window.empty() && window.front().time + kEventMarkBaselineMs < s.time) {
            sx -= window.front().x;
            sy -= window.front().y;
            sz -= window.front().z;
            window.pop_front();
        }
        // The first sample, or one after a gap of over a second, has no baseline: it makes no mark
        // and leaves above unchanged.
        if (!window.empty()) {
            const double n = double(window.size());
            const double dx = s.x - sx / n, dy = s.y - sy / n, dz = s.z - sz / n;
            const double jump = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (jump > threshold) {
                if (!above && (marks.empty() || s.time >= marks.back() + kEventMarkHoldMs))
                    marks.push_back(s.time);
                // Set even when the hold time withholds the mark: after a mark at 5000, a new jump
                // at 6500 that lasts past 7000 stays unmarked.
                above = true;
            } else {
                above = false;
            }
        }
        window.push_back({s.time, s.x, s.y, s.z});
        sx += s.x;
        sy += s.y;
        sz += s.z;
    }
    return marks;
}

std::optional<uint32_t> NextEventMark(const std::vector<uint32_t>& marks, int64_t positionMs)
{
    // A seek lands within a frame or a tick of its target; a mark that close counts as the
    // one the player stands on.
    constexpr int64_t kSlackMs = 350;
    // From position 4700 a mark at 5000 is passed over, as 5000 is not beyond 5050.
    for (uint32_t m : marks)
        if (int64_t(m) > positionMs + kSlackMs)
            return m;
    return std::nullopt;
}

void PaintGraphMarks(QPainter& painter, const std::vector<uint32_t>& marks)
{
    using G = GraphGeometry;
    painter.save();
    for (uint32_t m : marks) {
        const int x = std::min(G::kRight, G::kLeft + int(m * G::kPixelsPerMs));
        painter.setPen(QPen(kEventMarkColour, 1, Qt::DashLine));
        painter.drawLine(x, G::kTop, x, G::kBottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kEventMarkColour);
        painter.drawPolygon(QPolygon(
            {QPoint(x - 4, G::kTop - 7), QPoint(x + 4, G::kTop - 7), QPoint(x, G::kTop - 1)}));
    }
    painter.restore();
}

void PaintSliderMarks(QPainter& painter, int height, const SliderMetrics& metrics,
                      const std::vector<uint32_t>& marks)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kEventMarkColour);
    for (uint32_t m : marks) {
        // Marks past the slider's range are left out, whereas the graph pins late ones to its
        // right edge.
        if (int64_t(m) > metrics.max)
            continue;
        const int x = metrics.PosToPixel(int(m));
        painter.drawRect(x - 1, 0, 3, std::max(3, height / 4));
        painter.drawRect(x - 1, height - std::max(3, height / 4), 3, std::max(3, height / 4));
    }
    painter.restore();
}

} // namespace tovra
