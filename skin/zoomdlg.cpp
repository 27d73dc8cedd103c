/*
 * Builds a magnified picture on a timer and keeps it in m_picture, which painting merely draws.
 * Each refresh grabs the screen, greys out the window's own area, then enlarges the part around
 * the pointer. The three source functions must agree on one origin, the top left corner of the
 * grabbed picture.
 */
#include "skin/zoomdlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

namespace tovra
{

QRect ZoomSourceRect(const QPoint& pointer, const QSize& client, const QSize& screen, int factor)
{
    if (factor <= 0)
        factor = 1;
    const int w = client.width() / factor;
    const int h = client.height() / factor;
    int x = pointer.x() - w / 2;
    int y = pointer.y() - h / 2;
    // The far edges are corrected first and zero last, so an area larger than the screen starts at
    // 0. With a 500 wide client, factor 2 and a 1920 wide screen, pointer x 1900 gives 1775, moved
    // back to 1670.
    if (x + w > screen.width())
        x = screen.width() - w;
    if (y + h > screen.height())
        y = screen.height() - h;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    return {x, y, w, h};
}

namespace
{

QScreen* ScreenUnderPointer()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

CZoomDlg::CZoomDlg(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName("1152");
    setWindowTitle("Zoom 2x");
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kFirstPlace.size());
    m_grab = [] {
        QScreen* screen = ScreenUnderPointer();
        return screen ? screen->grabWindow(0) : QPixmap();
    };
    // The screen's corner is subtracted because the grab starts at (0, 0): on a screen placed at
    // (1920, 0), a pointer at (2000, 100) becomes (80, 100).
    m_pointer = [] {
        QScreen* screen = ScreenUnderPointer();
        return QCursor::pos() - (screen ? screen->geometry().topLeft() : QPoint());
    };
    m_ownArea = [this] {
        QScreen* screen = ScreenUnderPointer();
        return QRect(mapToGlobal(QPoint(0, 0)), size())
            .translated(-(screen ? screen->geometry().topLeft() : QPoint()));
    };
    m_timer.start(kPeriodMs, this);
}

void CZoomDlg::SetScreenSource(std::function<QPixmap()> grab, std::function<QPoint()> pointer,
                               std::function<QRect()> ownArea)
{
    m_grab = std::move(grab);
    m_pointer = std::move(pointer);
    // An empty ownArea keeps the earlier function, while the other two are replaced regardless;
    // pointer must be callable whenever grab yields a picture.
    if (ownArea)
        m_ownArea = std::move(ownArea);
}

void CZoomDlg::RefreshZoom()
{
    const QColor grey(150, 150, 150);
    QImage screen = m_grab ? m_grab().toImage() : QImage();
    QImage picture(size(), QImage::Format_RGB32);
    if (screen.isNull()) {
        picture.fill(grey);
    } else {
        screen = screen.convertToFormat(QImage::Format_RGB32);
        screen.setDevicePixelRatio(1.0);
        {
            // Without the grey patch the window would magnify its own picture again at each
            // refresh. The block ends this painter before the grab is read as a source.
            QPainter hide(&screen);
            hide.fillRect(m_ownArea(), grey);
        }
        const QRect source = ZoomSourceRect(m_pointer(), size(), screen.size(), m_nFactor);
        QPainter p(&picture);
        p.fillRect(picture.rect(), grey);
        // Unsmoothed scaling keeps the enlarged pixels sharp.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(picture.rect(), screen, source);
    }
    m_picture = picture;
    update();
}

void CZoomDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        // The timer runs from construction on, so a hidden window skips the grab here.
        if (isVisible())
            RefreshZoom();
        return;
    }
    QDialog::timerEvent(event);
}

void CZoomDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull())
        p.fillRect(rect(), QColor(150, 150, 150));
    else
        p.drawImage(rect(), m_picture);
}

void CZoomDlg::mousePressEvent(QMouseEvent* event)
{
    // The window handle is null until a native window exists.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace tovra
