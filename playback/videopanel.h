// A video panel of the main window (controls 1148 and 1149): paints the newest picture of
// the channel it shows, stretched over its whole area, or black while it has none.
#pragma once

#include "playback/framemailbox.h"

#include <QWidget>

class QPainter;

#include <functional>
#include <memory>

namespace tovra
{

class VideoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPanel(QWidget* parent = nullptr);

    // UI thread. The channel whose pictures the panel paints from now on; null shows
    // black. The player sets and clears it as graphs come and go.
    void SetSource(std::shared_ptr<FrameMailbox> source);
    bool HasSource() const { return m_source != nullptr; }
    // UI thread. Whether the panel paints the pictures of source now.
    bool Shows(const FrameMailbox* source) const { return source && m_source.get() == source; }
    // UI thread. The picture on screen stays there while the panel has no picture of a
    // source, until the next source's first picture is there or DropHeldPicture: a
    // recording handed over to the next one leaves no black moment between them.
    void HoldPicture();
    void DropHeldPicture();
    // UI thread. The picture painted last, null when none.
    VideoFrame PaintedFrame() const { return m_painted; }
    // UI thread. The picture the next paint shows, null when none.
    VideoFrame NewestFrame() const { return m_source ? m_source->Newest() : nullptr; }

    // What is drawn over the picture after each paint (the blur tool's boxes), given the
    // picture on screen (null when none) and the panel's area; empty draws nothing.
    // UI thread; called from the panel's paint.
    using Overlay = std::function<void(QPainter& painter, const QImage* picture, QSize size)>;
    void SetOverlay(Overlay overlay);

Q_SIGNALS:
    // A picture that this panel had not painted before is on screen now.
    void framePainted();
    // The panel's size changed.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawOverlay(QPainter& painter, const VideoFrame& frame);

    std::shared_ptr<FrameMailbox> m_source;
    Overlay m_overlay;
    VideoFrame m_painted;
    VideoFrame m_onScreen; // what the last paint showed; null for black
    VideoFrame m_held;
};

} // namespace tovra
