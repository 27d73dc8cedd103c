// Event marks: the moments of a recording where the G-sensor reading jumps, found in the
// G-sensor track, drawn over the G-sensor graph and the position slider, and the target of
// the key that jumps to the next one.
#pragma once

#include "playback/gsensortrack.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace tovra
{

struct SliderMetrics;

// How far (in the sensor's units, about one g) a sample must stand from the mean of the
// second before it to count as a jump.
inline constexpr double kEventMarkThreshold = 1.0;
// The samples the baseline is taken over, and the least time between two marks.
inline constexpr uint32_t kEventMarkBaselineMs = 1000;
inline constexpr uint32_t kEventMarkHoldMs = 2000;
inline const QColor kEventMarkColour{255, 72, 48};

// The times (ms, as the track gives its samples) of the samples where the reading jumps
// above the threshold: the distance of the sample from the mean of the samples of the
// second before it. One mark a jump: after a mark the reading must fall back below the
// threshold, and the next mark is at least kEventMarkHoldMs later.
std::vector<uint32_t> FindEventMarks(const GsensorSlots& slots,
                                     double threshold = kEventMarkThreshold);

// The first mark later than the position (by more than a tick's slack, so that a jump
// that has just landed on a mark goes on to the next); none past the last mark.
std::optional<uint32_t> NextEventMark(const std::vector<uint32_t>& marks, int64_t positionMs);

// Draws the marks over the G-sensor graph's picture (the graph's own coordinates).
void PaintGraphMarks(QPainter& painter, const std::vector<uint32_t>& marks);
// Draws the marks over the position slider: a tick at each mark's thumb position.
void PaintSliderMarks(QPainter& painter, int height, const SliderMetrics& metrics,
                      const std::vector<uint32_t>& marks);

} // namespace tovra
