// The G-sensor graph (control 1023, 630 x 108): the background picture, the three axes as
// curves over a 60-second plot and a white cursor at the shown sample's time.
#pragma once

#include "playback/gsensortrack.h"

#include <QImage>
#include <QWidget>

namespace tovra
{

struct GraphGeometry {
    static constexpr int kLeft = 30;
    static constexpr int kTop = 14;
    static constexpr int kRight = 625;
    static constexpr int kBottom = 95;
    static constexpr int kWidth = kRight - kLeft;  // 595
    static constexpr int kHeight = kBottom - kTop; // 81
    static constexpr int kZero = kTop + kHeight / 2;
    static constexpr double kPixelsPerMs = kWidth / 60000.0;
    static constexpr int kPixelsPerUnit = 9;
};

// Draws the graph into an image of the background's size (any thread).
QImage DrawGraph(const QImage& background, const GsensorSlots* slots, uint32_t cursorTime);

class CGraphStatic : public QWidget
{
public:
    explicit CGraphStatic(QWidget* parent = nullptr);
    // The samples stay owned by the caller; null is refused.
    void SetSamples(const GsensorSlots* slots);
    void SetCursorTime(uint32_t ms);
    uint32_t cursorTime() const { return m_cursor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const GsensorSlots* m_slots = nullptr;
    uint32_t m_cursor = 0;
    QImage m_background;
};

} // namespace tovra
