#include "privacy/blur.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace tovra::privacy
{

int BlurCellSize(const cv::Rect& box)
{
    return std::max({6, (box.width + box.height) / 12, std::min(box.width, box.height) / 6});
}

void ApplyBlur(cv::Mat& picture, const std::vector<cv::Rect>& boxes, const StampHook& stamp)
{
    const cv::Rect whole(cv::Point(0, 0), picture.size());
    for (const cv::Rect& b : boxes) {
        const cv::Rect box = b & whole;
        if (box.empty())
            continue;
        cv::Mat region = picture(box);
        const int cell = BlurCellSize(box);
        const cv::Size cells(std::max(1, (box.width + cell - 1) / cell),
                             std::max(1, (box.height + cell - 1) / cell));
        cv::Mat coarse;
        cv::resize(region, coarse, cells, 0, 0, cv::INTER_AREA);
        cv::Mat smooth;
        cv::resize(coarse, smooth, box.size(), 0, 0, cv::INTER_LINEAR);
        // The linear spread still shows the cells as creases; two box filters of the cell's
        // size (nearly a Gaussian, at a cost that does not grow with the cell) remove them.
        const cv::Size k(cell | 1, cell | 1);
        cv::blur(smooth, smooth, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(smooth, region, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    }
    if (stamp)
        stamp(picture);
}

} // namespace tovra::privacy
