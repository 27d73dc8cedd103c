// See-through layers drawn over other controls: the video panels (the playback speed and
// short notices), the G-sensor graph and the position slider (the event marks), and the
// picture of what the video layer says, as a plain function a test can render.
// UI thread.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace tovra
{

// A layer over its parent that draws what its function draws, keeps the parent's size and
// lets every mouse event through to the parent.
class PaintOverlay : public QWidget
{
public:
    using Painter = std::function<void(QPainter& painter, QSize size)>;
    PaintOverlay(QWidget* parent, Painter paint);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Painter m_paint;
};

// What the video layer shows: a short text near the top for a moment after a change, and
// a small mark in the corner while it applies (the speed while it is not 1x).
struct VideoOverlayText {
    QString banner;
    QString corner;
};

void PaintVideoOverlay(QPainter& painter, QSize size, const VideoOverlayText& text);

} // namespace tovra
