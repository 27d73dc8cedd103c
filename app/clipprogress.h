// The small window in front of a clip's export: a status line, a bar of the share done and
// a cancel button, in the colours of the conversion's progress window. It runs the export on
// a worker thread of its own; the viewer stays usable meanwhile (the window is not modal).
// When the export ends it tells the owner through finished() and closes.
//
// Threads: UI thread. The window's courier runs ExportClip aside; its end comes back as the
// courier's answer, while the share done is an atomic of the shared state that a timer of
// the window shows on the bar; cancel sets the export's stop flag. The courier goes with the
// window and waits for the export (stopped first).
#pragma once

#include "clip/clip.h"
#include "courier/courier.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tovra
{

class CClipProgress : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 482;
    static constexpr int kHeight = 130;

    CClipProgress(QWidget* parent, clip::ClipRequest request);
    ~CClipProgress() override;

    // Starts the worker and shows the window.
    void Start();
    // Asks the export to stop; it ends soon after with cancelled set.
    void Cancel();
    bool running() const { return m_work.Pending() > 0; }
    double share() const;

    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* Bar() const { return m_bar; }

Q_SIGNALS:
    // The export ended (saved, stopped or failed); the window closes right after.
    void finished(const tovra::clip::ClipResult& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct State {
        std::atomic<double> share{0};
        std::atomic<bool> stop{false};
        clip::ClipResult result; // written by the export, read in the courier's answer
    };
    void ShowShare();
    void Ended();

    clip::ClipRequest m_request;
    std::shared_ptr<State> m_state;
    bool m_started = false;
    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer m_poll;
    // Last, so that it goes first: it waits for the export before the window's parts go.
    Courier m_work{this};
};

} // namespace tovra
