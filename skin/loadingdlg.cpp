/*
 * Runs a spinner from two threads: a worker counts frames and the UI thread paints them.
 * RunAnimation starts or ends the worker, Animate posts each new frame to the widget's thread, and
 * paintEvent draws the frame last accepted there. The counter, period, running flag and generation
 * are atomics because both threads use them; m_nShown belongs to the UI thread alone.
 */
#include "skin/loadingdlg.h"

#include "res/resources.h"
#include "skin/memdc.h"

#include <QMetaObject>
#include <QPainter>

#include <chrono>

namespace tovra
{

CLoadingDlg::CLoadingDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("140");
    setWindowTitle(tr("불러오는 중"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kSide, kSide);
}

CLoadingDlg::~CLoadingDlg()
{
    Stop();
}

void CLoadingDlg::Stop()
{
    {
        // The flag changes under the lock so that the worker cannot test it, miss the notification
        // and then sleep out a full period while join waits.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bRunning = false;
    }
    m_wake.notify_all();
    // The thread wakes at once and never waits for this thread, so joining is quick.
    if (m_worker.joinable())
        m_worker.join();
}

void CLoadingDlg::RunAnimation(int mode)
{
    m_nFrame = 0;
    m_nShown = -1;
    if (mode != 1) {
        ++m_nGeneration;
        Stop();
        return;
    }
    if (m_bRunning)
        return; // the running animation goes on from frame 0
    // Assigning to a std::thread that is still joinable ends the program.
    Stop();
    ++m_nGeneration;
    m_bRunning = true;
    ++m_nStarted;
    m_worker = std::thread([this] { Animate(); });
}

void CLoadingDlg::Animate()
{
    const unsigned generation = m_nGeneration.load();
    while (m_bRunning) {
        int next = m_nFrame.load() + 1;
        if (next > kFrames - 1 || next < 0)
            next = 0;
        m_nFrame = next;
        QMetaObject::invokeMethod(
            this,
            [this, next, generation] {
                // A quick restart sets the flag again, so it cannot tell runs apart: a request
                // from generation 1 that arrives in generation 3 is dropped by its number.
                if (!m_bRunning || generation != m_nGeneration.load())
                    return;
                m_nShown = next;
                update();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(m_nPeriodMs.load()),
                        [this] { return !m_bRunning; });
    }
}

void CLoadingDlg::ShowAt(const QRect& place)
{
    if (!place.isEmpty())
        setGeometry(place);
    show();
    raise();
    RunAnimation(1);
}

void CLoadingDlg::HideLoading()
{
    RunAnimation(0);
    hide();
}

void CLoadingDlg::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    QxMemDC dc(&target, rect(), true);
    if (m_nShown < 0) {
        dc->fillRect(rect(), QColor(22, 24, 27));
        return;
    }
    const QImage frame = SkinImage(kFirstFrame + m_nShown);
    dc->drawImage(rect(), frame);
}

} // namespace tovra
