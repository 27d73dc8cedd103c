/*
 * Draws the bar and turns presses, drags and timer ticks into scroll requests to its list. The
 * list owns the scroll position: the bar asks it for position and limit when needed and keeps just
 * the thumb's top, which UpdateThumb derives from them and a drag overrides for a while. A press
 * records what was hit; a move, a tick or the release does the scrolling, and the release clears
 * the record. With no list set, position and limit read as 0.
 */
#include "catalogue/verticalscrollbar.h"

#include "catalogue/skinlistctrl.h"
#include "res/resources.h"
#include "skin/memdc.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace tovra
{

int ScrollThumbMetrics::Clamp(int thumbTop) const
{
    // The bottom limit comes first so that the top one wins when the bar is too short for both.
    // With a height of 30 and the default sizes, a thumb at 11 first moves to 30 - 11 - 17 = 2,
    // then back to 11.
    if (thumbTop + thumbHeight > clientHeight - downHeight)
        thumbTop = clientHeight - downHeight - thumbHeight;
    if (thumbTop < upHeight)
        thumbTop = upHeight;
    return thumbTop;
}

int ScrollThumbMetrics::ThumbTop(int pos, int limit) const
{
    // A limit of 0 would divide by zero, so the thumb then rests under the up arrow. At height 200
    // with the default sizes the track is 161, and row 10 of 40 gives 11 + 161 * 10 / 40 = 51.
    const int top = limit > 0 ? upHeight + Track() * pos / limit : upHeight;
    return Clamp(top);
}

int ScrollThumbMetrics::DragSteps(int thumbTop, int pos, int limit) const
{
    const int track = Track();
    if (limit == 0 || track == 0)
        return 0;
    // The row that matches the thumb's place on the track, minus the row shown now.
    const long long row = static_cast<long long>(thumbTop - upHeight) * limit / track;
    // Negative means up. On a track of 161, a thumb at 91 gives row 80 * 40 / 161 = 19, so a list
    // with limit 40 standing at row 10 is scrolled by 9.
    return static_cast<int>(row - pos);
}

CVerticalScrollbar::CVerticalScrollbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kControlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_up = SkinImage(340);
    m_down = SkinImage(341);
    m_thumb = SkinImage(342);
    m_track = SkinImage(339);
    // A picture that failed to load leaves the class's default height in place, so the thumb
    // arithmetic still has sizes to work with.
    if (!m_up.isNull())
        m_nUpHeight = m_up.height();
    if (!m_down.isNull())
        m_nDownHeight = m_down.height();
    if (!m_thumb.isNull())
        m_nThumbHeight = m_thumb.height();
    m_nThumbTop = m_nUpHeight;
}

ScrollThumbMetrics CVerticalScrollbar::Metrics() const
{
    return {height(), m_nUpHeight, m_nDownHeight, m_nThumbHeight};
}

int CVerticalScrollbar::ScrollLimit() const
{
    return m_list ? m_list->GetScrollLimit() : 0;
}

int CVerticalScrollbar::ScrollPos() const
{
    return m_list ? m_list->GetScrollPos() : 0;
}

void CVerticalScrollbar::UpdateThumb()
{
    m_nThumbTop = Metrics().ThumbTop(ScrollPos(), ScrollLimit());
    update();
}

QRect CVerticalScrollbar::UpRect() const
{
    return {0, 0, kWidth, m_nUpHeight};
}

QRect CVerticalScrollbar::DownRect() const
{
    const QSize size = m_down.isNull() ? QSize(kWidth, m_nDownHeight) : m_down.size();
    return {QPoint(0, height() - m_nUpHeight), size};
}

QRect CVerticalScrollbar::ThumbRect() const
{
    const QSize size = m_thumb.isNull() ? QSize(kWidth, m_nThumbHeight) : m_thumb.size();
    return {QPoint(0, m_nThumbTop), size};
}

void CVerticalScrollbar::Paint(QPainter& p) const
{
    p.fillRect(rect(), QColor(74, 82, 107));
    p.drawImage(QPoint(0, 0), m_up);
    p.drawImage(QPoint(0, height() - m_nDownHeight), m_down);
    const int between = height() - m_nUpHeight - m_nDownHeight;
    if (between > 0 && !m_track.isNull())
        p.drawImage(QRect(0, m_nUpHeight, m_track.width(), between), m_track);
    if (ScrollLimit() == 0)
        return;
    p.drawImage(QPoint(0, m_nThumbTop), m_thumb);
}

QImage CVerticalScrollbar::Render() const
{
    QImage image(size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    Paint(p);
    return image;
}

void CVerticalScrollbar::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemoryDC dc(&target, rect());
    Paint(*dc.painter());
}

void CVerticalScrollbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (ThumbRect().contains(pos)) {
        m_bDragging = true;
    } else if (DownRect().contains(pos)) {
        m_bDownPressed = true;
        m_delay.start(kDelayMs, this);
    } else if (UpRect().contains(pos)) {
        m_bUpPressed = true;
        m_delay.start(kDelayMs, this);
    }
}

void CVerticalScrollbar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging || !m_list)
        return;
    // Half the thumb picture's width, as the pointer's offset into the thumb.
    m_nThumbTop = event->position().toPoint().y() - kWidth / 2;
    const ScrollThumbMetrics m = Metrics();
    // The steps come from the pointer's own place; clamping follows afterwards and concerns just
    // where the thumb is drawn.
    const int steps = m.DragSteps(m_nThumbTop, ScrollPos(), ScrollLimit());
    if (steps)
        m_list->ScrollRows(steps);
    m_nThumbTop = m.Clamp(m_nThumbTop);
    update();
}

void CVerticalScrollbar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A drag leaves the thumb at the pointer, so it goes back to the list's position before the
    // hit tests below use it.
    UpdateThumb();
    m_repeat.stop();
    m_delay.stop();
    const QPoint pos = event->position().toPoint();
    bool fired = false;
    if (m_list) {
        if (UpRect().contains(pos) && m_bUpPressed) {
            m_list->SendScroll(CSkinListCtrl::SB_LINEUP);
            fired = true;
        }
        if (DownRect().contains(pos) && m_bDownPressed) {
            m_list->SendScroll(CSkinListCtrl::SB_LINEDOWN);
            fired = true;
        }
        // A press on the bare track sets no flag, so it is recognised here by elimination. A drag
        // that ends off the thumb must not page.
        if (!fired && !ThumbRect().contains(pos) && !m_bDragging) {
            m_list->SendScroll(pos.y() > m_nThumbTop ? CSkinListCtrl::SB_PAGEDOWN
                                                     : CSkinListCtrl::SB_PAGEUP);
        }
    }
    m_bDragging = m_bUpPressed = m_bDownPressed = false;
    UpdateThumb();
}

void CVerticalScrollbar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_delay.timerId()) {
        if (m_bUpPressed || m_bDownPressed) {
            // QBasicTimer keeps firing until stopped, so the delay is ended by hand once the
            // repeat takes over.
            m_delay.stop();
            m_repeat.start(kRepeatMs, this);
        }
        return;
    }
    if (event->timerId() == m_repeat.timerId()) {
        if (!m_list)
            return;
        if (m_bDownPressed)
            m_list->SendScroll(CSkinListCtrl::SB_LINEDOWN);
        if (m_bUpPressed)
            m_list->SendScroll(CSkinListCtrl::SB_LINEUP);
        return;
    }
    QWidget::timerEvent(event);
}

} // namespace tovra
