/*
 * Runs a conversion aside while a modal window shows how far it is. The window and the worker
 * share one job object: the constructor and the setters fill it, then OnInitDialog starts the
 * worker once. After that the two meet in the job's atomics, looked at every 50 ms for the label
 * and bars and every second for the end. The end brings the completion box and only then lets the
 * window close.
 */
#include "export/formprogress.h"

#include "skin/notifydlg.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QUrl>

namespace tovra
{

void OpenFolderInFileManager(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

CFormProgress::CFormProgress(QWidget* parent, const QString& folder, ConversionKind kind)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_job(std::make_shared<ConversionJob>()), m_status(new CTPStatic(this, IDC_PROGRESS_STATUS)),
      m_overall(new QProgressBar(this)), m_cycle(new QProgressBar(this))
{
    m_job->folder = folder;
    m_job->kind = kind;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QCoreApplication::translate("Conversion", "변환 저장"));
    m_overall->setObjectName(QString::number(IDC_PROGRESS_OVERALL));
    m_cycle->setObjectName(QString::number(IDC_PROGRESS_CYCLE));
    for (QProgressBar* bar : {m_overall, m_cycle}) {
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    m_overall->setGeometry(25, 80, 430, 15);
    // The bar is hidden but still kept up to date by ShowProgress.
    m_overall->hide();
    m_completionTimer.setObjectName(QString::number(kCompletionTimerId));
    m_completionTimer.setInterval(kCompletionPeriodMs);
    connect(&m_completionTimer, &QTimer::timeout, this, &CFormProgress::OnCompletionTimer);
    m_showTimer.setInterval(50);
    connect(&m_showTimer, &QTimer::timeout, this, &CFormProgress::ShowProgress);
}

CFormProgress::~CFormProgress() = default;

void CFormProgress::OnInitDialog()
{
    // A second call would start a second worker on the same job.
    if (m_initialised)
        return;
    m_initialised = true;
    setFixedSize(kWidth, kHeight);
    CentreOnScreen(this, parentWidget());
    if (!m_notify)
        m_notify = DefaultNotify(this);

    m_status->SetTextColour(QColor(0, 0, 0));
    m_status->SetFontFace("Arial", 10);
    m_status->SetWeight(700);
    // A name's '&' is shown as it is.
    m_status->AddTextFormat(DT_NOPREFIX);
    m_status->setGeometry(30, 25, 400, 20);
    m_cycle->setGeometry(25, 55, 430, 15);

    // Cleared before the worker starts: done later, it could wipe out the end of a quick job and
    // leave the window up for good.
    m_job->progress.done.store(false);
    m_job->running = true;
    // The completion timer notices the end; the courier's answer has nothing left to do.
    m_work.Run(
        1, [job = m_job, convert = m_convert] { ConversionThread(*job, convert); },
        [](std::uint64_t) {});
    m_completionTimer.start();
    m_showTimer.start();
}

int CFormProgress::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CFormProgress::ShowProgress()
{
    const ConversionProgress& p = m_job->progress;
    // A range of 0 is skipped, because QProgressBar turns into a busy indicator when its range is
    // 0 to 0.
    if (const int range = p.overallRange.load(); range > 0) {
        m_overall->setRange(0, range);
        m_overall->setValue(p.overall.load());
    }
    if (const int range = p.cycleRange.load(); range > 0) {
        m_cycle->setRange(0, range);
        m_cycle->setValue(p.cycle.load());
    }
    // One load gives both the file's index and its status, so the two belong together. An index
    // outside the names leaves the last text standing.
    const int label = p.label.load(std::memory_order_acquire);
    const int index = LabelIndex(label);
    if (index >= 0 && index < m_job->names.size())
        m_status->setText(StatusText(LabelStatus(label), m_job->names.at(index)));
}

void CFormProgress::OnCompletionTimer()
{
    // The exchange takes the end once. This timer is still running while the box is up, and a tick
    // in that time finds false and returns instead of opening a second box.
    if (!m_job->progress.done.exchange(false, std::memory_order_acq_rel))
        return;
    m_showTimer.stop();
    // One last reading, as the worker may have moved on since the stopped timer's last tick.
    ShowProgress();
    const QString& folder = m_job->folder;
    if (m_notify(QT_TRANSLATE_NOOP("Message", "변환 저장"),
                 CompletionMessage(folder, m_job->progress.failed.load()), 1, 0) == 1)
        m_openFolder(folder);
    m_completionTimer.stop();
    // Set before done, as reject and closeEvent hold the window until this is true.
    m_finishing = true;
    done(1);
}

void CFormProgress::reject()
{
    // Only the completion step ends the window.
    if (m_finishing)
        QDialog::reject();
}

void CFormProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_background.Paint(p, rect(), SolidBackground(kBackground), {m_status});
}

void CFormProgress::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void CFormProgress::closeEvent(QCloseEvent* event)
{
    if (!m_finishing)
        event->ignore();
}

} // namespace tovra
