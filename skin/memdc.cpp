/*
 * Draws into an image first and copies it to the target in one step, which avoids flicker. QxMemDC
 * and CMemoryDC do this for one scope: the constructor prepares the image and a painter shifted to
 * the target's coordinates, and the destructor copies the result, so the target painter has to
 * outlive them and stay active. CachedBackground instead keeps its image between paints and hands
 * it to the labels when it is built. SolidBackground and PictureBackground supply functions that
 * fill it.
 */
#include "skin/memdc.h"

#include "res/resources.h"
#include "skin/tpstatic.h"

#include <QPaintDevice>
#include <QPaintEngine>

namespace tovra
{
namespace
{

bool IsImageDevice(const QPaintDevice* device)
{
    return device &&
           (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap);
}

// Picks the area in order: the rectangle given, the clip's bounds, the whole device. A rectangle
// of 0 by 20 is not null, so it passes through as an empty area and QxMemDC then draws directly on
// the target.
QRect AreaOf(QPainter* target, const QRect& rect)
{
    if (!rect.isNull())
        return rect;
    if (target->hasClipping())
        return target->clipBoundingRect().toAlignedRect();
    const QPaintDevice* device = target->device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

} // namespace

QxMemDC::QxMemDC(QPainter* target, const QRect& rect, bool copyBackground)
    : m_target(target), m_rect(AreaOf(target, rect)),
      m_offScreen(target->device() && target->device()->devType() != QInternal::Printer)
{
    if (!m_offScreen || m_rect.isEmpty()) {
        m_offScreen = false;
        return;
    }
    m_image = QImage(m_rect.size(), QImage::Format_ARGB32_Premultiplied);
    const QPaintDevice* device = target->device();
    if (copyBackground && IsImageDevice(device)) {
        // The target keeps its picture: start from it.
        const QImage source = device->devType() == QInternal::Image
                                  ? *static_cast<const QImage*>(device)
                                  : static_cast<const QPixmap*>(device)->toImage();
        // The area is in the painter's coordinates but the source is read in device pixels: with
        // the target moved 10 to the right, x 0 is read from column 10.
        const QRect onDevice = target->transform().mapRect(m_rect);
        m_image.fill(Qt::transparent);
        QPainter copy(&m_image);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(QPoint(0, 0), source, onDevice);
    } else if (copyBackground) {
        // A widget's picture cannot be read back; start transparent and composite at the
        // end, so untouched pixels keep what the target shows.
        m_image.fill(Qt::transparent);
        m_blend = true;
    } else {
        m_image.fill(target->background().color());
    }
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setFont(target->font());
    m_painter->setPen(target->pen());
    m_painter->setBackground(target->background());
    m_painter->translate(-m_rect.topLeft());
}

QxMemDC::~QxMemDC()
{
    if (!m_offScreen)
        return;
    // Drawing has to be finished before the image is copied to the target.
    m_painter.reset();
    const auto mode = m_target->compositionMode();
    m_target->setCompositionMode(m_blend ? QPainter::CompositionMode_SourceOver
                                         : QPainter::CompositionMode_Source);
    m_target->drawImage(m_rect.topLeft(), m_image);
    m_target->setCompositionMode(mode);
}

// An empty rectangle still gets a 1 by 1 image, since a painter cannot start on a null one; the
// destructor then copies nothing.
CMemoryDC::CMemoryDC(QPainter* target, const QRect& rect)
    : m_target(target), m_rect(rect),
      m_image(rect.size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setFont(target->font());
    m_painter->translate(-m_rect.topLeft());
}

CMemoryDC::~CMemoryDC()
{
    m_painter.reset();
    if (m_rect.isEmpty())
        return;
    const auto mode = m_target->compositionMode();
    m_target->setCompositionMode(QPainter::CompositionMode_Source);
    m_target->drawImage(m_rect.topLeft(), m_image);
    m_target->setCompositionMode(mode);
}

bool CachedBackground::Paint(QPainter& target, const QRect& client, const Painter& paintBackground,
                             const std::vector<CTPStatic*>& labels)
{
    // The size test catches a resize even when nobody called Invalidate.
    if ((m_nRebuild & 1) || m_cache.isNull() || m_cache.size() != client.size()) {
        m_cache = QImage(client.size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::black);
        {
            QPainter p(&m_cache);
            paintBackground(p, QRect(QPoint(0, 0), client.size()));
        }
        ++m_builds;
        // Labels are served from the finished picture, in list order, and only on a rebuild; null
        // entries are skipped.
        for (CTPStatic* label : labels)
            if (label)
                label->TakeBackground(m_cache);
        target.drawImage(client.topLeft(), m_cache);
        m_nRebuild ^= 1;
        return false;
    }
    target.drawImage(client.topLeft(), m_cache);
    return true;
}

CachedBackground::Painter SolidBackground(QColor colour)
{
    return [colour](QPainter& p, const QRect& r) { p.fillRect(r, colour); };
}

CachedBackground::Painter PictureBackground(int number)
{
    return [number](QPainter& p, const QRect& r) {
        const QImage picture = SkinImage(number);
        // The grey shows wherever the picture is missing, transparent or smaller than the area:
        // 380 pixels of picture on a 400 wide area leave a 20 pixel strip.
        p.fillRect(r, QColor(40, 43, 47));
        if (!picture.isNull())
            p.drawImage(r.topLeft(), picture, QRect(QPoint(0, 0), r.size()));
    };
}

} // namespace tovra
