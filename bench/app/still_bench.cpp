// The evidence stills of the 1080p + 720p benchmark card (made by benchcard): the longest
// stall of the UI thread's event loop while a pair of stills (S) is saved, paused 20 s into
// the first recording, beside the same stills made on the UI thread itself, as the window
// made them before they ran aside. Interleaved, over several repetitions (medians).
//
//   still_bench [runs]   (5 unless given)
//
// TOVRA_BENCH_CACHE names the folder the card is made in; the stills go to a folder of
// their own that is removed at the end.
#include "app/dunixdlg.h"
#include "app/reviewtools.h"
#include "bench/app/benchcard.h"
#include "bench/app/benchviewer.h"
#include "bench/app/stallmeter.h"
#include "export/evidencestill.h"
#include "playback/mediaplayer.h"
#include "playback/webrendering.h"
#include "support/cardwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tovra;

namespace
{

struct Figures {
    std::vector<double> stall, total;
    int saved = 0;
};

// Runs make (which ends by calling done) from the event loop and measures the longest stall
// until done has run.
void Measure(bench::StallMeter& meter, Figures& into,
             const std::function<void(std::function<void(int)>)>& make)
{
    QElapsedTimer clock;
    int saved = -1;
    meter.Start();
    clock.start();
    QTimer::singleShot(0, [&] { make([&](int count) { saved = count; }); });
    (void)QTest::qWaitFor([&] { return saved >= 0; }, 60000);
    into.total.push_back(clock.nsecsElapsed() / 1e6);
    // The meter's next tick closes a stall that lasted until done.
    QTest::qWait(20);
    into.stall.push_back(meter.Stop());
    into.saved = std::max(into.saved, saved);
}

void Print(const char* what, Figures& f)
{
    std::printf("%-34s longest UI stall %7.1f ms (worst %7.1f), stills written in %7.1f ms, "
                "%d stills a press\n",
                what, bench::Median(f.stall), *std::max_element(f.stall.begin(), f.stall.end()),
                bench::Median(f.total), f.saved);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir pictures;
    qputenv("XDG_PICTURES_DIR", pictures.path().toLocal8Bit());
    bench::PrepareViewerProcess();
    QApplication app(argc, argv);
    (void)ChooseWebViewRendering();
    const QString programDir = bench::ProgramDir();
    const QString cache = qEnvironmentVariable(
        "TOVRA_BENCH_CACHE",
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/tovra-bench");
    const QString card = bench::LargeCard(programDir, cache);
    if (card.isEmpty()) {
        std::printf("the card could not be made\n");
        return 1;
    }
    test::CardWindow window(programDir, card);
    CDunixDlg& dlg = *window.dlg;
    dlg.OnFileDoubleClicked(0);
    if (!QTest::qWaitFor([&] { return dlg.player().GetPositionMs() > 1000; }, 30000)) {
        std::printf("the first recording did not play\n");
        return 1;
    }
    dlg.OnPlayPause();
    dlg.player().SeekMs(20000);
    QTest::qWait(1000);
    std::printf("stills of %s at %lld ms, %d runs\n", qPrintable(dlg.fileName()),
                static_cast<long long>(dlg.player().GetPositionMs()), runs);

    bench::StallMeter meter;
    Figures aside, onUiThread;
    for (int run = 0; run < runs; ++run) {
        // What the window does on S: the request is taken, the work runs aside.
        Measure(meter, aside, [&](std::function<void(int)> done) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(&dlg.review(), &ReviewTools::stillsSaved,
                                     [once, done](const QStringList& paths) {
                                         QObject::disconnect(*once);
                                         done(int(paths.size()));
                                     });
            if (!dlg.review().SaveStills()) {
                QObject::disconnect(*once);
                done(0);
            }
        });
        // The same stills made on the UI thread.
        Measure(meter, onUiThread, [&](std::function<void(int)> done) {
            StillRequest request;
            request.source = dlg.playSource();
            request.channels = 2;
            request.positionMs = int64_t(dlg.player().GetPositionMs());
            request.stamp = QStringLiteral("2016-12-31 15:30:12  |  45 km/h  |  37.5, 127.0");
            request.stem = QStringLiteral("bench_ui");
            done(int(SaveStillPair(request).saved.size()));
        });
    }
    Print("saved aside (the window's S):", aside);
    Print("made on the UI thread:", onUiThread);
    std::printf("median  longest UI stall while saving a pair of stills %6.1f ms (goal <= 50 ms)\n",
                bench::Median(aside.stall));
    return 0;
}
