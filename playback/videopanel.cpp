/*
 * Paints the newest picture of the source's mailbox, else the held picture, else black, then draws
 * the overlay on top. Each paint notes what it showed in m_onScreen, which HoldPicture takes over
 * when one source gives way to the next. A source's first picture ends the hold.
 */
#include "playback/videopanel.h"

#include <QPainter>

namespace tovra
{

VideoPanel::VideoPanel(QWidget* parent) : QWidget(parent)
{
    // The panel paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPanel::SetSource(std::shared_ptr<FrameMailbox> source)
{
    m_source = std::move(source);
    m_painted.reset();
    update();
}

void VideoPanel::SetOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    update();
}

void VideoPanel::DrawOverlay(QPainter& painter, const VideoFrame& frame)
{
    if (m_overlay)
        m_overlay(painter, frame && !frame->isNull() ? frame.get() : nullptr, size());
}

void VideoPanel::HoldPicture()
{
    m_held = m_onScreen;
}

void VideoPanel::DropHeldPicture()
{
    if (!m_held)
        return;
    m_held.reset();
    update();
}

void VideoPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VideoFrame frame = m_source ? m_source->Newest() : nullptr;
    if (!frame || frame->isNull()) {
        if (m_held)
            painter.drawImage(rect(), *m_held);
        else
            painter.fillRect(rect(), Qt::black);
        DrawOverlay(painter, m_held);
        m_onScreen = m_held;
        m_painted.reset();
        return;
    }
    m_held.reset();
    m_onScreen = frame;
    // Stretched over the whole panel, whatever the picture's aspect.
    painter.drawImage(rect(), *frame);
    DrawOverlay(painter, frame);
    // A repaint of the same picture, after a resize for instance, emits nothing: pointers are
    // compared, not pixels. SetSource resets m_painted, so the next picture counts as new.
    if (frame != m_painted) {
        m_painted = std::move(frame);
        Q_EMIT framePainted();
    }
}

void VideoPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

} // namespace tovra
