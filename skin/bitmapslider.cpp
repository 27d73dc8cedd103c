/*
 * Maps a position in a range to a thumb centre in pixels and back, and draws and moves the slider
 * by that arithmetic. Loading the pictures sets the track and thumb sizes; Metrics() joins them
 * with the margins and range for painting and mouse handling alike, so both agree on where the
 * thumb is. Mouse and keys change the position through SetPos, which clamps it, and then post the
 * result to the parent; a direct SetPos call posts nothing.
 */
#include "skin/bitmapslider.h"

#include "res/resources.h"
#include "skin/memdc.h"
#include "skin/privatemessage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace tovra
{

// The centre travels over the width less both margins and one thumb width. With width 200, margins
// of 5, thumb 20 and range 0 to 100 the travel is 170, so position 50 gives 85 + 5 + 10 = 100. An
// empty range gives the left end instead of a division by zero.
int SliderMetrics::PosToPixel(int pos) const
{
    const double travel = width - marginLeft - marginRight - thumbWidth;
    const double fraction = max == min ? 0.0 : double(pos - min) / double(max - min);
    return static_cast<int>(std::trunc(travel * fraction)) + marginLeft + thumbWidth / 2;
}

// Reverses PosToPixel: with the same numbers, pixel 100 gives 85 / 170 * 100 = 50. x is not
// clamped here, so DragTo limits it first.
int SliderMetrics::PixelToPos(int x) const
{
    const int travel = width - marginLeft - marginRight - thumbWidth;
    if (travel <= 0)
        return min;
    const double value =
        min + double(x - marginLeft - thumbWidth / 2) / double(travel) * double(max - min);
    return static_cast<int>(std::trunc(value));
}

namespace
{

// Makes the key-coloured pixels transparent, so the picture is drawn through its mask.
QImage Masked(const QImage& picture, QRgb key, int keyX, int keyY)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // When the pixel lies outside the picture, the key stays opaque black.
    if (key == kKeyFromPixel)
        key = out.valid(keyX, keyY) ? out.pixel(keyX, keyY) : kKeyFromPixel;
    // Alpha is forced on both sides of the comparison, so only red, green and blue decide a match.
    key |= 0xFF000000;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000) == key)
                line[x] = 0;
    }
    return out;
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent, int controlId) : QWidget(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    // The arrows and Page Up/Down are the window's keys; a clicked slider must not take them.
    setFocusPolicy(Qt::NoFocus);
}

// Number 0 removes the channel and counts as success. If either picture fails to load, the result
// is false and no channel remains, not even the previous one.
bool CBitmapSlider::SetChannelBitmaps(int channel, int activeChannel, bool transparent, QRgb key,
                                      int keyX, int keyY)
{
    m_channel = m_activeChannel = QImage();
    m_bChannelLoaded = false;
    if (!channel) {
        update();
        return true;
    }
    QImage picture = SkinImage(channel);
    if (picture.isNull())
        return false;
    m_channel = transparent ? Masked(picture, key, keyX, keyY) : picture;
    if (activeChannel) {
        QImage active = SkinImage(activeChannel);
        if (active.isNull()) {
            m_channel = QImage();
            return false;
        }
        m_activeChannel = transparent ? Masked(active, key, keyX, keyY) : active;
    }
    m_nWidth = m_channel.width();
    m_nHeight = m_channel.height();
    resize(m_nWidth, m_nHeight);
    m_bChannelTransparent = transparent;
    // A masked channel lets the background show through, so Qt may skip painting that background
    // only for an opaque one.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    m_bChannelLoaded = true;
    update();
    return true;
}

bool CBitmapSlider::SetThumbBitmaps(int thumb, int activeThumb, bool transparent, QRgb key,
                                    int keyX, int keyY)
{
    m_thumb = m_activeThumb = QImage();
    m_bThumbLoaded = false;
    if (!thumb) {
        update();
        return true;
    }
    QImage picture = SkinImage(thumb);
    if (picture.isNull())
        return false;
    m_thumb = transparent ? Masked(picture, key, keyX, keyY) : picture;
    if (activeThumb) {
        QImage active = SkinImage(activeThumb);
        if (active.isNull()) {
            m_thumb = QImage();
            return false;
        }
        m_activeThumb = transparent ? Masked(active, key, keyX, keyY) : active;
    }
    m_nThumbWidth = m_thumb.width();
    m_nThumbHeight = m_thumb.height();
    // Without a channel the track takes the widget's present size, so the widget needs its
    // geometry before this call.
    if (!m_bChannelLoaded) {
        m_nWidth = width();
        m_nHeight = height();
    }
    m_bThumbTransparent = transparent;
    m_bThumbLoaded = true;
    update();
    return true;
}

void CBitmapSlider::SetRange(int min, int max, bool repaint)
{
    m_nMin = min;
    m_nMax = max;
    // The position always stays inside the range.
    if (m_nPos > m_nMax)
        m_nPos = m_nMax;
    if (m_nPos < m_nMin)
        m_nPos = m_nMin;
    if (repaint)
        update();
}

void CBitmapSlider::SetPos(int pos)
{
    m_nPos = pos;
    if (m_nPos > m_nMax)
        m_nPos = m_nMax;
    if (m_nPos < m_nMin)
        m_nPos = m_nMin;
    update();
}

void CBitmapSlider::DrawFocusRect(bool draw, bool repaint)
{
    m_bDrawFocusRect = draw;
    if (repaint)
        update();
}

void CBitmapSlider::SetMargin(int left, int top, int right)
{
    m_nMarginLeft = left;
    m_nMarginTop = top;
    m_nMarginRight = right;
    update();
}

SliderMetrics CBitmapSlider::Metrics() const
{
    // Filled by position, so the order must follow the fields of SliderMetrics.
    return {m_nWidth, m_nThumbWidth, m_nMarginLeft, m_nMarginRight, m_nMin, m_nMax};
}

void CBitmapSlider::Paint(QPainter& p) const
{
    const int pixel = Metrics().PosToPixel(m_nPos);
    if (m_bChannelLoaded) {
        if (!m_activeChannel.isNull() && isEnabled()) {
            p.drawImage(QPoint(pixel, 0), m_channel, QRect(pixel, 0, m_nWidth - pixel, m_nHeight));
            p.drawImage(QPoint(0, 0), m_activeChannel, QRect(0, 0, pixel, m_nHeight));
        } else {
            p.drawImage(QPoint(0, 0), m_channel);
        }
    }
    if (m_bThumbLoaded && isEnabled()) {
        const QImage& thumb = (!m_activeThumb.isNull() && m_bDragging) ? m_activeThumb : m_thumb;
        // The thumb starts one pixel further left than half its width: centre 100 and width 20
        // give x = 89. It never starts left of the widget.
        const int x = qMax(0, pixel - (m_nThumbWidth / 2 + 1));
        p.drawImage(QPoint(x, m_nMarginTop), thumb);
    }
    if (m_bDrawFocusRect && m_bFocus && isEnabled()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QImage CBitmapSlider::Render() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Paint(p);
    return image;
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    QxMemDC dc(&target, rect(), m_bChannelTransparent || !m_bChannelLoaded);
    Paint(*dc.painter());
}

void CBitmapSlider::Post(unsigned message)
{
    PostPrivateMessage(parentWidget(), message, static_cast<quintptr>(ControlId()), m_nPos);
}

// Keeps the wanted centre inside the track, then compares pixels, not positions. With the numbers
// at PosToPixel, 101 gives position 50, whose centre is 100, so another move event at 101 posts 50
// again. SetPos comes before Post because the message carries the current position.
void CBitmapSlider::DragTo(int x)
{
    const SliderMetrics m = Metrics();
    int v = x - m_nDragOffset;
    v = qMax(v, m_nThumbWidth / 2 + m_nMarginLeft);
    v = qMin(v, m_nWidth - m_nMarginRight - m_nThumbWidth / 2);
    if (v != m.PosToPixel(m_nPos)) {
        SetPos(m.PixelToPos(v));
        Post(WM_SLIDER_MOVING);
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_bDragging = true;
    const int x = event->position().toPoint().x();
    const int centre = Metrics().PosToPixel(m_nPos);
    // A press on the thumb keeps its distance from the centre, so the thumb does not jump: centre
    // 100 and a press at 106 give offset 6, and DragTo sees 100 again. A press further away than
    // half the thumb brings the centre to the mouse.
    m_nDragOffset = std::abs(x - centre) > m_nThumbWidth / 2 ? 0 : x - centre;
    DragTo(x);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (isEnabled() && m_bDragging)
        DragTo(event->position().toPoint().x());
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || !m_bDragging || event->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    update();
    // Posted after every finished press, even when the thumb did not move.
    Post(WM_SLIDER_MOVED);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int pos = m_nPos;
    switch (event->key()) {
    case Qt::Key_PageUp:
        pos -= m_nPage;
        break;
    case Qt::Key_PageDown:
        pos += m_nPage;
        break;
    case Qt::Key_End:
        pos = m_nMax;
        break;
    case Qt::Key_Home:
        pos = m_nMin;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        pos += 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        pos -= 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // SetPos clamps the steps that pass an end; the message is posted even if the position stays
    // the same.
    SetPos(pos);
    Post(WM_SLIDER_MOVED);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event)
{
    m_bFocus = true;
    update();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event)
{
    m_bFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tovra
