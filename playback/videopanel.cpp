/*
 * Draws the newest frame of a shared mailbox and remembers it in m_painted, so that repainting the
 * same frame after a resize or expose sends no second framePainted.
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
    // Lets go of the old channel's frame at once, before the queued repaint runs.
    m_painted.reset();
    update();
}

void VideoPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VideoFrame frame = m_source ? m_source->Newest() : nullptr;
    if (!frame || frame->isNull()) {
        painter.fillRect(rect(), Qt::black);
        m_painted.reset();
        return;
    }
    // Stretched over the whole panel, whatever the picture's aspect.
    painter.drawImage(rect(), *frame);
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
