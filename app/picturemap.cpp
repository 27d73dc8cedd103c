/*
 * Works out which rectangle of the panel a picture covers and converts points, boxes and distances
 * between the two. The constructor fixes that rectangle, and the conversions scale by its ratio to
 * the picture's size. Mirroring and flipping are applied on the picture's side.
 */
#include "app/picturemap.h"

#include <algorithm>
#include <cmath>

namespace tovra
{

PictureMap::PictureMap(QSize picture, QSize panel, bool keepAspect) : m_picture(picture)
{
    // The area stays empty, so Valid answers false and the conversions return before they divide
    // by its size.
    if (picture.isEmpty() || panel.isEmpty())
        return;
    if (!keepAspect) {
        m_area = QRectF(0, 0, panel.width(), panel.height());
        return;
    }
    // The smaller ratio makes both sides fit: 1920x1080 in 800x600 gives 800x450, with bars 75
    // high above and below.
    const double scale = std::min(double(panel.width()) / picture.width(),
                                  double(panel.height()) / picture.height());
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    m_area = QRectF((panel.width() - w) / 2, (panel.height() - h) / 2, w, h);
}

std::optional<cv::Point> PictureMap::ToPicture(QPointF point) const
{
    if (!Valid())
        return std::nullopt;
    const double x = (point.x() - m_area.x()) * m_picture.width() / m_area.width();
    const double y = (point.y() - m_area.y()) * m_picture.height() / m_area.height();
    if (x < 0 || y < 0 || x >= m_picture.width() || y >= m_picture.height())
        return std::nullopt;
    // x is below the width here, so px is at most width - 1, and mirroring swaps pixel 0 with
    // pixel width - 1.
    int px = int(std::floor(x));
    int py = int(std::floor(y));
    if (m_mirrored)
        px = m_picture.width() - 1 - px;
    if (m_flipped)
        py = m_picture.height() - 1 - py;
    return cv::Point(px, py);
}

cv::Point PictureMap::ToPictureClamped(QPointF point) const
{
    if (!Valid())
        return {};
    const double x = (point.x() - m_area.x()) * m_picture.width() / m_area.width();
    const double y = (point.y() - m_area.y()) * m_picture.height() / m_area.height();
    // The far edge is reachable: a box dragged to the panel's edge ends at the picture's.
    int px = std::clamp(int(std::lround(x)), 0, m_picture.width());
    int py = std::clamp(int(std::lround(y)), 0, m_picture.height());
    // These are edges from 0 to width inclusive, not pixel indices, so the mirror takes no 1 off.
    if (m_mirrored)
        px = m_picture.width() - px;
    if (m_flipped)
        py = m_picture.height() - py;
    return cv::Point(px, py);
}

QRectF PictureMap::ToPanel(const cv::Rect& box) const
{
    if (!Valid())
        return {};
    const double sx = m_area.width() / m_picture.width();
    const double sy = m_area.height() / m_picture.height();
    // A mirrored box starts at its former right edge: x 100, width 200 in a 1920 picture gives
    // 1620.
    const int x = m_mirrored ? m_picture.width() - box.x - box.width : box.x;
    const int y = m_flipped ? m_picture.height() - box.y - box.height : box.y;
    return QRectF(m_area.x() + x * sx, m_area.y() + y * sy, box.width * sx, box.height * sy);
}

int PictureMap::PicturePixels(double panelDistance) const
{
    if (!Valid())
        return 0;
    // The larger ratio counts when the axes are stretched differently: at 2.4 and 1.8, a distance
    // of 5 gives 12.
    const double scale =
        std::max(m_picture.width() / m_area.width(), m_picture.height() / m_area.height());
    return std::max(1, int(std::lround(panelDistance * scale)));
}

} // namespace tovra
