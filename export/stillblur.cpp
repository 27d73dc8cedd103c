/*
 * Turns the recording's boxes the way the picture is shown and blurs them in place; with no
 * picture or no box it answers 0 and changes nothing.
 */
#include "export/stillblur.h"

#include "clip/clipblur.h"
#include "privacy/blur.h"

namespace tovra
{

int BlurStill(QImage& picture, const privacy::BoxSet& set, const StillBlur& where)
{
    if (picture.isNull())
        return 0;
    const cv::Size size(picture.width(), picture.height());
    std::vector<cv::Rect> boxes = clip::BoxesShownAt(
        set, where.channel == 1 ? privacy::Channel::Rear : privacy::Channel::Front,
        where.positionMs, size);
    if (boxes.empty())
        return 0;
    for (cv::Rect& r : boxes) {
        // In a picture 1920 wide, a box 200 wide at x 100 moves to 1920 - 100 - 200 = 1620.
        if (where.mirrored)
            r.x = size.width - r.x - r.width;
        if (where.flipped)
            r.y = size.height - r.y - r.height;
    }
    if (picture.depth() != 32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    cv::Mat pixels(picture.height(), picture.width(), CV_8UC4, picture.bits(),
                   size_t(picture.bytesPerLine()));
    privacy::ApplyBlur(pixels, boxes);
    return int(boxes.size());
}

} // namespace tovra
