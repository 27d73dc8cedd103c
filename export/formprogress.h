// The small window in front of a conversion job: one status line and a bar that cycles
// per file, painted in a solid warm colour. It starts the worker when it is shown, ends
// with the completion box, and offers no other way out: Escape, Enter and the window
// manager's close do nothing while it is up.
//
// Threads: UI thread. The job runs aside on the window's courier, on the job's copy of the
// names and the folder, and hands its progress back through the job's atomics, which two
// timers read: the end is the completion timer's to notice, as the window has always done.
#pragma once

#include "courier/courier.h"
#include "export/conversion.h"
#include "skin/memdc.h"
#include "skin/notify.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class QProgressBar;

namespace tovra
{

class CTPStatic;

// Opens a folder in the desktop's file manager.
using OpenFolderFunction = std::function<void(const QString& folder)>;
void OpenFolderInFileManager(const QString& folder);

class CFormProgress : public QDialog
{
    Q_OBJECT
public:
    enum ControlId {
        IDC_PROGRESS_STATUS = 1034,
        IDC_PROGRESS_OVERALL = 1035,
        IDC_PROGRESS_CYCLE = 1036,
    };
    static constexpr int kCompletionTimerId = 0;
    static constexpr int kCompletionPeriodMs = 1000;
    static constexpr int kWidth = 482;  // 321 dialog units
    static constexpr int kHeight = 109; // 67 dialog units
    static inline const QColor kBackground{255, 224, 196};

    CFormProgress(QWidget* parent, const QString& folder, ConversionKind kind);
    // Waits for a job that is still running (only when the program ends mid-job).
    ~CFormProgress() override;

    // Set before the window runs.
    void SetLibrary(KuvBinding* library) { m_job->library = library; }
    QStringList& Names() { return m_job->names; }
    void SetNotify(NotifyFunction notify) { m_notify = std::move(notify); }
    void SetOpenFolder(OpenFolderFunction open) { m_openFolder = std::move(open); }
    // The conversion of one file; ConvertOne unless a test hands in another.
    void SetConvertFunction(ConvertFunction convert) { m_convert = std::move(convert); }

    // Lays the window out, starts the worker and the completion timer; exec() does it.
    void OnInitDialog();
    int exec() override;

    const ConversionJob& Job() const { return *m_job; }
    CTPStatic* StatusLabel() const { return m_status; }
    QProgressBar* OverallBar() const { return m_overall; }
    QProgressBar* CycleBar() const { return m_cycle; }
    const QTimer& CompletionTimer() const { return m_completionTimer; }
    const CachedBackground& Background() const { return m_background; }

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCompletionTimer();
    void ShowProgress();

    CachedBackground m_background;
    std::shared_ptr<ConversionJob> m_job;
    CTPStatic* m_status;
    QProgressBar* m_overall;
    QProgressBar* m_cycle;
    QTimer m_completionTimer; // the id-0 timer: notices the end of the job
    QTimer m_showTimer;       // brings the worker's progress onto the label and bars
    NotifyFunction m_notify;
    OpenFolderFunction m_openFolder = OpenFolderInFileManager;
    ConvertFunction m_convert = ConvertOne;
    bool m_initialised = false;
    bool m_finishing = false;
    // Last, so that it goes first: it waits for the job while the window is whole.
    Courier m_work{this};
};

} // namespace tovra
