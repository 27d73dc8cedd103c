/*
 * Draws the blur tool's boxes and status text over a video panel. PaintBlurBoxes maps each box
 * from picture to panel pixels, covers it with coarse cells taken from the picture, outlines it by
 * its state and adds grips to the selected one; the pending box and the status come last and so
 * lie on top. Nothing is kept between calls, and the painter's state is restored at the end.
 */
#include "app/blurpaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tovra
{

namespace
{

// The pixelation's cells: a box is shown at most this many cells across, which leaves a
// plate unreadable and is what the way out's strong blur looks like from afar.
constexpr int kCellsAcross = 8;

QPen PenOf(privacy::BoxState state)
{
    switch (state) {
    case privacy::BoxState::User:
        return QPen(QColor::fromRgba(kKeyBoxColour), 2, Qt::SolidLine);
    case privacy::BoxState::Held:
        return QPen(QColor::fromRgba(kFollowedBoxColour), 2, Qt::DotLine);
    case privacy::BoxState::Lost:
        return QPen(QColor::fromRgba(kLostBoxColour), 2, Qt::DashLine);
    // Leaves the switch for the solid line below, which also serves a value that no case names.
    case privacy::BoxState::Tracked:
        break;
    }
    return QPen(QColor::fromRgba(kFollowedBoxColour), 2, Qt::SolidLine);
}

void Pixelate(QPainter& painter, const QImage& picture, QSize panel, const QRectF& onPanel)
{
    // The panel stretches the picture over itself: the box's pixels are its share of it.
    const double sx = double(picture.width()) / panel.width();
    // A 1920 wide picture on a 960 wide panel gives a factor of 2, so a box at panel x 100 is read
    // from picture x 200. The result is widened to whole pixels and cut to the picture.
    const double sy = double(picture.height()) / panel.height();
    const QRect source =
        QRectF(onPanel.x() * sx, onPanel.y() * sy, onPanel.width() * sx, onPanel.height() * sy)
            .toAlignedRect()
            .intersected(picture.rect());
    if (source.isEmpty())
        return;
    const int across = std::max(1, std::min(kCellsAcross, source.width()));
    // The cells keep the box's proportions: 80 by 20 pixels become 8 by 2 cells. A flat box of 100
    // by 10 would come to 0 rows, hence the lower bound of 1.
    const int down = std::max(1, source.height() * across / std::max(1, source.width()));
    const QImage cells =
        picture.copy(source).scaled(across, down, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.save();
    // Without smoothing the enlarged cells keep hard edges instead of blending into each other.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(onPanel, cells);
    painter.restore();
}

void Grips(QPainter& painter, const QRectF& r)
{
    constexpr double kGrip = 6;
    painter.setPen(Qt::black);
    painter.setBrush(QColor::fromRgba(kKeyBoxColour));
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        painter.drawRect(QRectF(c.x() - kGrip / 2, c.y() - kGrip / 2, kGrip, kGrip));
    // The pending box is drawn later without setting a brush, so a brush left here would fill it.
    painter.setBrush(Qt::NoBrush);
}

} // namespace

void PaintBlurBoxes(QPainter& painter, const QImage* picture, QSize panel, const BlurPaint& what)
{
    painter.save();
    // Without a valid map no box can be placed, but the status is still drawn.
    if (what.map.Valid()) {
        for (const privacy::ShownBox& box : what.boxes) {
            const QRectF onPanel = what.map.ToPanel(box.rect);
            if (picture && !picture->isNull())
                Pixelate(painter, *picture, panel, onPanel);
            painter.setPen(PenOf(box.state));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(onPanel);
            if (box.track == what.selected)
                Grips(painter, onPanel);
        }
        if (what.pending && !what.pending->empty()) {
            painter.setPen(QPen(QColor::fromRgba(kKeyBoxColour), 2, Qt::DashDotLine));
            painter.drawRect(what.map.ToPanel(*what.pending));
        }
    }
    if (!what.status.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        const QRect text = painter.fontMetrics().boundingRect(what.status).adjusted(-6, -3, 6, 3);
        const QRect place(8, 8, text.width(), text.height());
        painter.fillRect(place, QColor(0, 0, 0, 170));
        painter.setPen(QColor::fromRgba(kKeyBoxColour));
        painter.drawText(place, Qt::AlignCenter, what.status);
    }
    painter.restore();
}

} // namespace tovra
