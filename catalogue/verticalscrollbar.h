// The skinned lists' own scroll bar, a sibling beside its list: arrows that repeat while
// held (first after 250 ms, then every 50 ms), a track, and a thumb that can be dragged.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

namespace tovra
{

class CSkinListCtrl;

// The thumb arithmetic, kept apart so it can be checked on its own.
struct ScrollThumbMetrics {
    int clientHeight = 0;
    int upHeight = 11;
    int downHeight = 11;
    int thumbHeight = 17;

    // Room the thumb moves in.
    int Track() const { return clientHeight - upHeight - downHeight - thumbHeight; }
    // Keeps the thumb between the two arrows.
    int Clamp(int thumbTop) const;
    // The thumb top for a list scrolled to `pos` of `limit`.
    int ThumbTop(int pos, int limit) const;
    // Rows to scroll so that the list's position matches a thumb dragged to `thumbTop`.
    int DragSteps(int thumbTop, int pos, int limit) const;
};

class CVerticalScrollbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 11;
    static constexpr int kControlId = 0xFFFF;
    static constexpr int kDelayTimer = 2;  // 250 ms before an arrow starts repeating
    static constexpr int kRepeatTimer = 1; // then every 50 ms
    static constexpr int kDelayMs = 250;
    static constexpr int kRepeatMs = 50;

    explicit CVerticalScrollbar(QWidget* parent = nullptr);

    void SetList(CSkinListCtrl* list) { m_list = list; }
    // Recomputes the thumb from the list's position and repaints.
    void UpdateThumb();

    int ThumbTop() const { return m_nThumbTop; }
    ScrollThumbMetrics Metrics() const;
    bool Dragging() const { return m_bDragging; }
    bool DelayTimerActive() const { return m_delay.isActive(); }
    bool RepeatTimerActive() const { return m_repeat.isActive(); }

    // Draws the scroll bar as it looks now into an image of its size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Paint(QPainter& p) const;
    QRect UpRect() const;
    QRect DownRect() const;
    QRect ThumbRect() const;
    int ScrollLimit() const;
    int ScrollPos() const;

    CSkinListCtrl* m_list = nullptr;
    QImage m_up, m_down, m_thumb, m_track;
    bool m_bUpPressed = false, m_bDownPressed = false, m_bDragging = false;
    int m_nThumbTop = 11;
    int m_nUpHeight = 11, m_nDownHeight = 11, m_nThumbHeight = 17;
    QBasicTimer m_delay, m_repeat;
};

} // namespace tovra
