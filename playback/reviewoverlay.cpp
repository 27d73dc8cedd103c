/*
 * Draws see-through layers over other widgets. PaintOverlay is a child widget that follows its
 * parent's size through an event filter and leaves the drawing to the function it was given.
 * PaintVideoOverlay is one such drawing: a centred banner near the top and a small mark in the top
 * right corner, each skipped when its text is empty.
 */
#include "playback/reviewoverlay.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tovra
{

PaintOverlay::PaintOverlay(QWidget* parent, Painter paint)
    : QWidget(parent), m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    // A child is not told when its parent is resized, so the layer watches the parent's events to
    // follow it.
    parent->installEventFilter(this);
    show();
    raise();
}

void PaintOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_paint)
        m_paint(p, size());
}

bool PaintOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed here; the event still has to reach the parent.
    return QWidget::eventFilter(watched, event);
}

namespace
{

// A rounded dark box holding the text, for reading over any picture.
void DrawBox(QPainter& p, const QRect& box, const QString& text, const QFont& font)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 6, 6);
    p.fillPath(path, QColor(0, 0, 0, 170));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

void PaintVideoOverlay(QPainter& p, QSize size, const VideoOverlayText& text)
{
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("NanumGothic"));
    if (!text.banner.isEmpty()) {
        // The text grows with the picture within limits: a height of 280 gives 20 pixels, 480
        // would give 34 and is held at 28.
        font.setPixelSize(std::clamp(size.height() / 14, 12, 28));
        font.setBold(true);
        const QFontMetrics fm(font);
        // The box adds 12 pixels of padding a side but stays 8 narrower than the picture; a longer
        // text loses its middle, keeping both ends readable.
        const int w = std::min(size.width() - 8, fm.horizontalAdvance(text.banner) + 24);
        const int h = fm.height() + 12;
        DrawBox(p, QRect((size.width() - w) / 2, std::max(4, size.height() / 12), w, h),
                fm.elidedText(text.banner, Qt::ElideMiddle, w - 12), font);
    }
    if (!text.corner.isEmpty()) {
        font.setPixelSize(std::clamp(size.height() / 20, 10, 18));
        font.setBold(true);
        const QFontMetrics fm(font);
        const int w = fm.horizontalAdvance(text.corner) + 14;
        const int h = fm.height() + 6;
        DrawBox(p, QRect(size.width() - w - 6, 6, w, h), text.corner, font);
    }
}

} // namespace tovra
