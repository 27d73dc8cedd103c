// The magnifier: a free window titled "Zoom 2x" that shows the screen around the mouse
// pointer at twice the size, refreshed every 40 ms. Where it would show itself it shows
// grey, and a press anywhere in it moves the window.
#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QImage>
#include <QPixmap>

#include <functional>

namespace tovra
{

// The screen area the magnifier shows: the client size divided by the factor, centred on
// the pointer and held inside the screen.
QRect ZoomSourceRect(const QPoint& pointer, const QSize& client, const QSize& screen, int factor);

class CZoomDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTimerId = 100;
    static constexpr int kPeriodMs = 40;
    // Where the main window puts the magnifier when it first opens it.
    static constexpr QRect kFirstPlace{776, 652, 500, 350};

    explicit CZoomDlg(QWidget* parent = nullptr);

    // Where the screen's picture and the pointer come from; the screen under the pointer
    // by default. Positions are in screen pixels, the picture's origin at (0, 0).
    void SetScreenSource(std::function<QPixmap()> grab, std::function<QPoint()> pointer,
                         std::function<QRect()> ownArea = {});
    // One refresh: builds the magnified picture and repaints.
    void RefreshZoom();
    const QImage& Picture() const { return m_picture; }
    int Factor() const { return m_nFactor; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_nFactor = 2;
    QImage m_picture;
    std::function<QPixmap()> m_grab;
    std::function<QPoint()> m_pointer;
    std::function<QRect()> m_ownArea;
};

} // namespace tovra
