// Writes screenshots of the progress window in the middle of a job and of the completion
// box that ends it:
//   tovra-export-shots OUTDIR
#include "export/formprogress.h"
#include "skin/notifydlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace tovra;

namespace
{

// grab renders the widget itself rather than the screen, so other windows cannot cover it. The
// result feeds the exit status.
bool Save(QWidget& window, const QString& path)
{
    const bool ok = window.grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the argument check because Qt removes its own options from argc, leaving only
    // OUTDIR to count.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovra-export-shots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString folder = "/home/user/Desktop/dashcam/";
    bool ok = true;

    // The second of four files, held there while the picture is taken.
    std::atomic<bool> release{false};
    {
        CFormProgress progress(nullptr, folder, ConversionKind::ToAvi);
        progress.Names() << "20161231_153000_N.avi"
                         << "20161231_153100_N.avi"
                         << "20161231_153230_J.jpg"
                         << "20170101_091600_N.avi";
        // Must run off the main thread: it holds the second file (index 1) until `release` is set,
        // while the loop below keeps handling events.
        progress.SetConvertFunction([&](ConversionJob& job, const QString& name) {
            ConvertOne(job, name); // no library: shows the status only
            while (job.progress.current.load() == 1 && !release.load())
                QThread::msleep(1);
        });
        // Answers the completion notice at once, so no box waits for a click.
        progress.SetNotify([](const QString&, const QString&, int, int) { return 2; });
        progress.OnInitDialog();
        progress.show();
        QElapsedTimer t;
        t.start();
        // The bar counts from 1, so 2 means the held file; after 5 s the picture is taken
        // regardless.
        while (progress.CycleBar()->value() != 2 && t.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 20);
        // Extra rounds let pending layout and painting finish before the grab.
        for (int i = 0; i < 20; ++i)
            app.processEvents(QEventLoop::AllEvents, 10);
        ok &= Save(progress, out + "/progress-window.png");
        // Only after the picture: from here the remaining files run through and the window can
        // close.
        release = true;
        while (progress.isVisible() && t.elapsed() < 10000)
            app.processEvents(QEventLoop::AllEvents, 20);
    }

    NotifyDlg box;
    box.SetTitle("변환 저장");
    box.SetMessage(CompletionMessage(folder));
    box.SetWithCancel(1);
    box.OnInitDialog();
    // Shown without a modal loop, so control returns here for the grab.
    box.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);
    ok &= Save(box, out + "/completion-box.png");
    return ok ? 0 : 1;
}
