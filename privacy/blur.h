// The blur that goes into what leaves the viewer (a stamped clip, a still, a report's
// picture). It cannot be undone: each box is first averaged into a few coarse cells, which
// throws its detail away, and then smoothed so that no cell edges are left. The stamp is drawn
// afterwards, on top, so that it stays sharp. Any thread; the picture is the caller's.
#pragma once

#include <opencv2/core/mat.hpp>

#include <functional>
#include <vector>

namespace tovra::privacy
{

// Draws on the picture after its boxes have been blurred (the stamp).
using StampHook = std::function<void(cv::Mat& picture)>;

// Blurs every box (clipped to the picture) of an 8-bit picture of 1, 3 or 4 channels in
// place, then calls stamp if given.
void ApplyBlur(cv::Mat& picture, const std::vector<cv::Rect>& boxes,
               const StampHook& stamp = nullptr);

// The cell size of a box's averaging: at most about six cells across the box's shorter side.
int BlurCellSize(const cv::Rect& box);

} // namespace tovra::privacy
