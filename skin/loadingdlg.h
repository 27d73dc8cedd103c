// The loading indicator: a 100 x 100 spinner shown over the main window while it opens a
// recording or rebuilds its lists. An animation thread advances the frame every 300 ms and
// asks the UI thread to paint it; it never touches the window itself.
#pragma once

#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovra
{

class CLoadingDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrames = 12;
    static constexpr int kFirstFrame = 382; // skin pictures 382..393
    static constexpr int kSide = 100;

    explicit CLoadingDlg(QWidget* parent = nullptr);
    ~CLoadingDlg() override;

    // UI thread. Mode 1 starts the animation (unless it already runs); any other mode stops
    // it. Both restart the frame count, so the first frame shown after a start is frame 1.
    void RunAnimation(int mode);
    // UI thread. Places the indicator at `place` (screen coordinates; the owner works out
    // where), shows it and starts the animation; an empty place leaves it where it is.
    // HideLoading stops the animation and hides it.
    void ShowAt(const QRect& place);
    void HideLoading();

    int Frame() const { return m_nFrame.load(); }
    bool Running() const { return m_bRunning.load(); }
    // How many animation threads were started so far (one per start from a stopped state).
    int ThreadsStarted() const { return m_nStarted; }
    // Milliseconds between frames; 300 unless a test asks otherwise. Call before starting.
    void SetFramePeriod(int ms) { m_nPeriodMs = ms; }
    // The frame the window shows now: -1 before the animation drew its first frame.
    int ShownFrame() const { return m_nShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Animate(); // runs on the animation thread
    void Stop();

    std::atomic<int> m_nFrame{0};
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_nPeriodMs{300};
    // Bumped at every start and stop, so a paint request of an earlier run is dropped.
    std::atomic<unsigned> m_nGeneration{0};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_worker;
    int m_nStarted = 0;
    int m_nShown = -1;
};

} // namespace tovra
