/*
 * Runs one clip export on a worker while a small window shows its share done and offers a cancel.
 * The two sides meet in a shared State: the worker stores the share and the result, the window
 * stores the stop flag. A timer reads the share, and Ended reads the result once the job is over,
 * emits it and lets the window delete itself.
 */
#include "app/clipprogress.h"

#include "export/formprogress.h"
#include "skin/notifydlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace tovra
{

CClipProgress::CClipProgress(QWidget* parent, clip::ClipRequest request)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_request(std::move(request)),
      m_state(std::make_shared<State>()), m_status(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("취소"), this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(tr("클립 저장 중"));
    setFixedSize(kWidth, kHeight);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    m_status->setFont(font);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setStyleSheet(QStringLiteral("color: #000000;"));
    m_status->setText(
        tr("클립 저장 중: %1").arg(QFileInfo(QString::fromStdString(m_request.output)).fileName()));
    m_status->setGeometry(30, 20, 420, 22);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setGeometry(25, 52, 430, 15);
    m_cancel->setGeometry(kWidth / 2 - 50, 84, 100, 28);
    connect(m_cancel, &QPushButton::clicked, this, &CClipProgress::Cancel);
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &CClipProgress::ShowShare);
}

CClipProgress::~CClipProgress()
{
    // The courier, going next, waits for the export: it is told to stop first.
    m_state->stop.store(true);
}

// Works once per window; a second call does nothing. The hooks are set on a copy of the request.
// Its cancel member is a bare pointer into State, which stays valid because the job holds a shared
// pointer to that State.
void CClipProgress::Start()
{
    if (m_started)
        return;
    m_started = true;
    clip::ClipRequest request = m_request;
    std::shared_ptr<State> state = m_state;
    request.cancel = &state->stop;
    request.progress = [state](double share) { state->share.store(share); };
    // One export a window: its generation is always the first.
    m_work.Run(
        1, [state, request = std::move(request)] { state->result = clip::ExportClip(request); },
        [this](std::uint64_t) { Ended(); });
    m_poll.start();
    CentreOnScreen(this, parentWidget());
    show();
}

// Only asks for the stop. The window stays up with its button disabled until the export returns
// and Ended runs.
void CClipProgress::Cancel()
{
    if (!running())
        return;
    m_state->stop.store(true);
    m_cancel->setEnabled(false);
    m_status->setText(tr("멈추는 중..."));
}

double CClipProgress::share() const
{
    return m_state->share.load();
}

// The bar counts in thousandths: a share of 0.4237 shows as 423. Clamping keeps an out-of-range
// share within the bar.
void CClipProgress::ShowShare()
{
    m_bar->setValue(int(std::clamp(share(), 0.0, 1.0) * 1000));
}

// The last share may have come after the last timer tick, so the bar is brought up to date once
// more. Deletion is deferred, so the handlers of finished still have a live sender.
void CClipProgress::Ended()
{
    m_poll.stop();
    ShowShare();
    const clip::ClipResult result = m_state->result;
    hide();
    Q_EMIT finished(result);
    deleteLater();
}

void CClipProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CFormProgress::kBackground);
}

void CClipProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels the export, as the button does; Enter does nothing.
    if (event->key() == Qt::Key_Escape)
        Cancel();
    // The base class is not called: QDialog would close the window on Escape while the export
    // still runs, and could press a button on Enter.
    event->accept();
}

void CClipProgress::closeEvent(QCloseEvent* event)
{
    // The window manager's close stops the export; the window goes when it has ended.
    Cancel();
    event->ignore();
}

} // namespace tovra
