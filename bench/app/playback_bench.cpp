// Open-to-first-frame and the gap at auto-advance, through the real main window on the demo
// card (made once into the benchmark cache): from the double-click to the first picture
// painted in panel 1148, without and with a finished preparation of the row, and from the
// last picture of one recording to the first of the next when it ends.
#include "app/dunixdlg.h"
#include "bench/app/benchviewer.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "support/cardwindow.h"
#include "support/democard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tovra;

namespace
{

// Milliseconds from now until the panel paints a picture it had not painted before.
double UntilFirstFrame(VideoPanel* panel, const std::function<void()>& action)
{
    QElapsedTimer clock;
    double ms = -1;
    auto stamp = QObject::connect(panel, &VideoPanel::framePainted, [&] {
        if (ms < 0)
            ms = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    action();
    (void)QTest::qWaitFor([&] { return ms >= 0; }, 20000);
    QObject::disconnect(stamp);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareViewerProcess();
    QApplication app(argc, argv);
    const QString programDir = bench::ProgramDir();
    const QString cache = QCoreApplication::applicationDirPath() + "/../bench-cache";
    QDir().mkpath(cache);
    const QString card = test::DemoCard(programDir, cache);
    if (card.isEmpty()) {
        std::printf("the card tool could not make the demo card\n");
        return 1;
    }
    test::CardWindow window(programDir, card);
    CDunixDlg& dlg = *window.dlg;
    auto* panel = static_cast<VideoPanel*>(dlg.control(IDC_VIDEO_1));

    std::printf("demo card, 2016-12-31 15h: two-channel 60 s recordings\n");
    for (int run = 0; run < 3; ++run) {
        const double cold = UntilFirstFrame(panel, [&] { dlg.OnFileDoubleClicked(0); });
        (void)QTest::qWaitFor([&] { return dlg.prefetchState() == 3; }, 40000);
        const double warm = UntilFirstFrame(panel, [&] { dlg.OnNext(); });
        std::printf("run %d  open to first frame: %7.1f ms without preparation, %7.1f ms with a "
                    "finished one\n",
                    run + 1, cold, warm);
    }

    // Auto-advance: play row 0, let the next row be prepared, seek close to the end and
    // measure from the last picture before the switch to the first picture after it.
    for (int run = 0; run < 3; ++run) {
        dlg.OnFileDoubleClicked(0);
        (void)QTest::qWaitFor([&] { return dlg.prefetchState() == 3; }, 40000);
        dlg.player().SeekMs(static_cast<int32_t>(dlg.player().GetDurationMs()) - 1500);
        QElapsedTimer clock;
        clock.start();
        double lastOld = 0, firstNew = -1;
        auto c = QObject::connect(panel, &VideoPanel::framePainted, [&] {
            const double t = clock.nsecsElapsed() / 1e6;
            if (dlg.fileName() == "20161231_153000_N.avi")
                lastOld = t;
            else if (firstNew < 0)
                firstNew = t;
        });
        (void)QTest::qWaitFor([&] { return firstNew >= 0; }, 20000);
        QObject::disconnect(c);
        std::printf("run %d  auto-advance gap: %7.1f ms (goal at most 250 ms)\n", run + 1,
                    firstNew - lastOld);
    }
    return 0;
}
