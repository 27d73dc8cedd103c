// What playback costs the machine in memory and threads, beside a bare GStreamer pipeline
// that decodes and scales the same two streams to the panels' sizes with two decoder threads
// each, on the benchmark card (1920x1080 + 1280x720 with B-frames, AAC):
//
//   memory_bench [count]   proportional memory (PSS) of all the viewer's processes (the
//                          window's and the web engine's) and the window process's threads:
//                          idle with the card listed, playing, and playing with the next
//                          recording waiting aside, then the peer; then PSS over `count`
//                          opens with the Right key (1.5 s apart) and `count` auto-advances
//                          (100 unless given), at the 10th and the last.
//   memory_bench speed     the position gained per second of the clock at 8x, over 20 s.
//
// Run it on the machine's own processors and on two (scripts/bench-viewer.sh memory runs
// both, the second under taskset).
#include "app/controltable.h"
#include "app/dunixdlg.h"
#include "bench/app/benchcard.h"
#include "bench/app/benchviewer.h"
#include "playback/decoderplan.h"
#include "playback/mediaplayer.h"
#include "playback/webrendering.h"
#include "skin/privatemessage.h"
#include "support/cardwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tovra;

namespace
{

// A /proc/PID/FILE field ("Pss:", "Threads:"), as a number; 0 where missing.
double ProcField(pid_t pid, const char* file, const QByteArray& field)
{
    QFile f(QString("/proc/%1/%2").arg(pid).arg(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toDouble();
    return 0;
}

// The processes below pid (children, their children, ...).
std::vector<pid_t> Descendants(pid_t pid)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // (pid, parent)
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t p = name.toInt(&number);
        QFile stat("/proc/" + name + "/stat");
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (close > 0 && rest.size() > 1)
            parents.emplace_back(p, pid_t(rest[1].toInt()));
    }
    std::vector<pid_t> found = {pid};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [p, parent] : parents)
            if (parent == found[i])
                found.push_back(p);
    found.erase(found.begin());
    return found;
}

struct Use {
    double pssMb = 0;     // all processes
    double mainPssMb = 0; // the window's process
    int threads = 0;      // of the window's process
    int processes = 0;
};

Use Measure(pid_t pid)
{
    Use use;
    if (pid <= 0)
        return use;
    use.mainPssMb = ProcField(pid, "smaps_rollup", "Pss:") / 1024.0;
    use.pssMb = use.mainPssMb;
    use.threads = int(ProcField(pid, "status", "Threads:"));
    use.processes = 1;
    for (pid_t child : Descendants(pid)) {
        use.pssMb += ProcField(child, "smaps_rollup", "Pss:") / 1024.0;
        ++use.processes;
    }
    return use;
}

// The figures go to the benchmark's standard output; the viewer's own diagnostic lines are
// dropped.
FILE* g_report = stdout;

void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(g_report, format, args);
    va_end(args);
    std::fflush(g_report);
}

void Say(const char* what, const Use& use)
{
    Report("%-44s PSS %7.1f MB (window process %7.1f MB, %d processes), %3d threads\n", what,
           use.pssMb, use.mainPssMb, use.processes, use.threads);
}

// The peer: the first recording's two streams decoded on two threads each and scaled to the
// panels, with its sound decoded, all played against the clock; measured 4 s in.
Use Peer(const QString& avi, QSize front, QSize rear)
{
    auto chain = [](const char* pad, QSize size) {
        return QString("d.%1 ! queue ! h264parse ! avdec_h264 max-threads=2 ! videoconvertscale ! "
                       "video/x-raw,width=%2,height=%3,format=BGRA ! fakesink sync=true ")
            .arg(pad)
            .arg(size.width())
            .arg(size.height());
    };
    const QString line = QString("filesrc location=\"%1\" ! avidemux name=d ").arg(avi) +
                         chain("video_0", front) + chain("video_1", rear) +
                         "d.audio_0 ! queue ! aacparse ! avdec_aac ! audioconvert ! fakesink "
                         "sync=true";
    QProcess peer;
    peer.start("sh", {"-c", "exec gst-launch-1.0 -q " + line});
    Use use;
    if (!peer.waitForStarted())
        return use;
    QTest::qWait(4000);
    if (peer.state() == QProcess::Running)
        use = Measure(pid_t(peer.processId()));
    peer.kill();
    peer.waitForFinished();
    return use;
}

// Plays the card at 8x for 20 s of the clock, across its recordings (the speed goes on with
// the next one), and reports the position gained per second of the clock.
void Speed8(test::CardWindow& v)
{
    v.dlg->OnFileDoubleClicked(0);
    (void)QTest::qWaitFor([&] { return v.dlg->playState() == 1; }, 20000);
    QTest::qWait(500);
    v.dlg->player().SetPlaybackSpeed(8.0);
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    QString file = v.dlg->fileName();
    double last = double(v.dlg->player().GetPositionMs());
    double lastDuration = double(v.dlg->player().GetDurationMs());
    double gained = 0;
    while (clock.elapsed() < 20000) {
        QTest::qWait(50);
        if (v.dlg->playState() != 1) {
            if (v.dlg->fileRow() + 1 >= v.dlg->lists().FileCount())
                break; // the card's end
            continue;
        }
        const double now = double(v.dlg->player().GetPositionMs());
        if (v.dlg->fileName() != file) {
            gained += (lastDuration - last) + now;
            file = v.dlg->fileName();
            lastDuration = double(v.dlg->player().GetDurationMs());
        } else {
            gained += now - last;
        }
        last = now;
    }
    const double seconds = clock.elapsed() / 1000.0;
    Report("8x: %.1f s of the recordings in %.1f s of the clock: %.2fx (goal within 5%% of 8x)\n",
           gained / 1000.0, seconds, gained / 1000.0 / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const bool speed = argc >= 2 && QByteArray(argv[1]) == "speed";
    const int count = argc >= 2 && !speed ? std::max(10, atoi(argv[1])) : 100;
    bench::PrepareViewerProcess();
    std::fflush(stdout);
    g_report = fdopen(dup(STDOUT_FILENO), "w");
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    close(quiet);
    QApplication app(argc, argv);
    const bool softwareWeb = ChooseWebViewRendering();
    const QString programDir = bench::ProgramDir();
    const QString cache = qEnvironmentVariable(
        "TOVRA_BENCH_CACHE",
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/tovra-bench");
    const QString card = bench::LargeCard(programDir, cache);
    const QString avi = card.isEmpty() ? QString() : bench::PeerAvi(programDir, card, cache);
    if (avi.isEmpty()) {
        Report("the card or the peer's AVI could not be made\n");
        return 1;
    }
    Report("card %s; %d processors usable; web view drawn by %s\n", qPrintable(card),
           UsableProcessors(), softwareWeb ? "the processor" : "OpenGL");
    const pid_t self = getpid();
    test::CardWindow v(programDir, card);
    if (speed) {
        Speed8(v);
        return 0;
    }
    QTest::qWait(3000);
    const Use idle = Measure(self);
    Say("idle, card listed", idle);

    v.dlg->OnFileDoubleClicked(0);
    QTest::qWait(3000);
    const Use playing = Measure(self);
    Say("playing", playing);
    const bool aside = bench::PrepareNext(*v.dlg);
    QTest::qWait(1000);
    const Use withNext = Measure(self);
    Say(aside ? "playing, the next recording waiting aside" : "playing (no recording aside)",
        withNext);
    const Use peer =
        Peer(avi, v.dlg->control(IDC_VIDEO_1)->size(), v.dlg->control(IDC_VIDEO_2)->size());
    Say("peer: gst-launch, two decoder threads a stream", peer);
    Report("playing adds %.1f MB over idle: %.2fx the peer (goal <= 1.5x); with the next "
           "aside %.1f MB: %.2fx (goal <= 2.5x); threads playing %+d over idle (goal <= "
           "+16), with the next aside %+d\n",
           playing.pssMb - idle.pssMb, (playing.pssMb - idle.pssMb) / peer.pssMb,
           withNext.pssMb - idle.pssMb, (withNext.pssMb - idle.pssMb) / peer.pssMb,
           playing.threads - idle.threads, withNext.threads - idle.threads);

    // Opens with the Right key, turning back with the Left key at the last row.
    bool forward = true;
    double tenth = 0;
    for (int n = 1; n <= count; ++n) {
        const int rows = v.dlg->lists().FileCount();
        if (forward && v.dlg->fileRow() + 1 >= rows)
            forward = false;
        else if (!forward && v.dlg->fileRow() <= 0)
            forward = true;
        PostPrivateMessage(v.dlg.get(), forward ? WM_KEY_RIGHT : WM_KEY_LEFT);
        QTest::qWait(1500);
        if (n == 10 || n == count) {
            const Use now = Measure(self);
            if (n == 10)
                tenth = now.pssMb;
            Report("after %3d opens with the arrow keys: PSS %7.1f MB (%+.1f MB since the "
                   "10th; goal within 30 MB), %d threads\n",
                   n, now.pssMb, now.pssMb - tenth, now.threads);
        }
    }
    for (int n = 1; n <= count; ++n) {
        bench::AutoAdvance(*v.dlg);
        if (n == 10 || n == count) {
            QTest::qWait(500);
            const Use now = Measure(self);
            if (n == 10)
                tenth = now.pssMb;
            Report("after %3d auto-advances (%d taken over from the standby): PSS %7.1f MB "
                   "(%+.1f MB since the 10th; goal within 30 MB), %d threads\n",
                   n, v.dlg->player().StandbyTakeovers(), now.pssMb, now.pssMb - tenth,
                   now.threads);
        }
    }
    return 0;
}
