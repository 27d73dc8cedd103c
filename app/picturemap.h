// Where a channel's picture lies on a video panel, and the way between the panel's points
// and the picture's pixels: the blur tool's mouse works in the panel, the boxes in the
// picture. The panel stretches the picture over its whole area; a picture shown with its
// aspect kept lies centred, with bars on two sides that belong to no pixel.
//
// Threads: any; plain values.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <opencv2/core/types.hpp>

#include <optional>

namespace tovra
{

class PictureMap
{
public:
    PictureMap() = default;
    // picture: the channel's size in pixels; panel: the panel's size; keepAspect: whether
    // the picture is shown with its aspect kept (letterboxed) rather than stretched.
    PictureMap(QSize picture, QSize panel, bool keepAspect);
    // The picture is shown mirrored (left and right swapped) and/or flipped (upside down),
    // as the rear channel may be; the boxes stay in the recorded picture's pixels.
    void SetTurn(bool mirrored, bool flipped)
    {
        m_mirrored = mirrored;
        m_flipped = flipped;
    }

    bool Valid() const { return m_area.width() > 0 && m_area.height() > 0 && !m_picture.isEmpty(); }
    // The part of the panel the picture covers.
    QRectF Area() const { return m_area; }
    QSize Picture() const { return m_picture; }

    // The picture pixel under a panel point; nullopt on a bar or off the picture.
    std::optional<cv::Point> ToPicture(QPointF point) const;
    // As ToPicture, but a point off the picture is taken to its nearest edge (a drag that
    // leaves the picture).
    cv::Point ToPictureClamped(QPointF point) const;
    // Where a box of the picture lies on the panel.
    QRectF ToPanel(const cv::Rect& box) const;
    // How many picture pixels a panel distance covers (the reach of a box's edges).
    int PicturePixels(double panelDistance) const;

private:
    QSize m_picture;
    QRectF m_area;
    bool m_mirrored = false;
    bool m_flipped = false;
};

} // namespace tovra
