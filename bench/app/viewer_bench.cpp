// The viewer on a card of the size real cameras record: three 60 s recordings of 1920x1080
// (8 Mbit/s) + 1280x720 (4 Mbit/s) H.264 with B-frames and AAC, made once with ffmpeg test
// sources and `kuvcard add` into the benchmark cache. Each figure is printed beside its peer,
// measured in the same run, interleaved, over several repetitions (medians).
//
//   viewer_bench open    [runs]   cold open (double-click to the first picture in panel
//                                 1148, no preparation) with its trace (the "tovra.open"
//                                 steps and every event that kept the UI thread over 20 ms),
//                                 the longest stall of the UI thread's event loop during it,
//                                 and beside it
//                                 gst-launch-1.0 decoding the first picture of the same AVI
//                                 (filesrc ! avidemux ! h264parse ! avdec_h264 ! identity
//                                 eos-after=1 ! fakesink, from process start to its end);
//                                 then the open with a finished preparation (the next
//                                 recording opened aside) and the open the moment the
//                                 next copy is there
//   viewer_bench advance [runs]   the gap at auto-advance with a finished preparation
//   viewer_bench soak    [count]  open descriptors and resident memory while playing, with
//                                 the next recording waiting aside, and over `count`
//                                 auto-advances to it (100 unless given)
//   viewer_bench shot FILE.png    a picture of the window playing the first recording
//   viewer_bench card             prints the card's folder (made first when missing)
//
// TOVRA_BENCH_CARD names a copy of the card to use instead, TOVRA_BENCH_PEER_DIR where the
// peer's AVI lives (made by the library, once), and TOVRA_BENCH_DROP_CACHES=1 drops the page
// cache before every cold open and peer run: scripts/bench-viewer.sh open-slow sets all three
// for a card read at 20 MiB/s.
//   viewer_bench first-frame FILE the same peer in process, with a pad probe on the first
//                                 decoded buffer (for a look without gst-launch's own start)
#include "app/dunixdlg.h"
#include "bench/app/benchcard.h"
#include "bench/app/benchviewer.h"
#include "bench/app/stallmeter.h"
#include "catalogue/kuvbinding.h"
#include "playback/mediaplayer.h"
#include "playback/opentrace.h"
#include "playback/videopanel.h"
#include "playback/webrendering.h"
#include "support/cardwindow.h"
#include "support/processuse.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tovra;

namespace
{

using bench::kNames;
using bench::LargeCard;
using bench::Median;
using bench::PeerAvi;
using bench::Run;
using bench::StallMeter;

// With TOVRA_BENCH_DROP_CACHES=1 (root), every cold read starts from the card: the kernel's
// page cache is written back and dropped before each timed step.
void DropPageCache()
{
    static const bool wanted = qEnvironmentVariableIntValue("TOVRA_BENCH_DROP_CACHES") == 1;
    if (!wanted)
        return;
    ::sync();
    QFile drop("/proc/sys/vm/drop_caches");
    if (!drop.open(QIODevice::WriteOnly) || drop.write("3\n") != 2)
        std::printf("the page cache could not be dropped (root is needed)\n");
}

using test::OpenDescriptors;
using test::ResidentMb;

// The diagnostic lines the viewer prints, each with the moment it was written: the open's
// steps show up as "gps_index 1" (copy starts), "gps_index 2" (copy done) and
// "durationTime" (the player has started).
class LineClock
{
public:
    LineClock()
    {
        std::fflush(stdout);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_console = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        setvbuf(stdout, nullptr, _IOLBF, 0);
        m_clock.start();
        m_reader = std::thread([this, in = fds[0]] {
            FILE* f = fdopen(in, "r");
            char line[4096];
            while (f && fgets(line, sizeof line, f)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back({m_clock.nsecsElapsed() / 1e6, QString::fromUtf8(line)});
            }
            if (f)
                fclose(f);
        });
    }
    ~LineClock()
    {
        std::fflush(stdout);
        dup2(m_console, STDOUT_FILENO);
        if (m_reader.joinable())
            m_reader.detach();
    }
    double Now() const { return m_clock.nsecsElapsed() / 1e6; }
    // Milliseconds of the first line starting with prefix written at or after since.
    double Find(const QString& prefix, double since)
    {
        std::fflush(stdout);
        QThread::msleep(2);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [t, text] : m_lines)
            if (t >= since && text.startsWith(prefix))
                return t;
        return -1;
    }
    // Printed on the console, past the capture.
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        vdprintf(m_console, format, args);
        va_end(args);
    }

private:
    QElapsedTimer m_clock;
    int m_console = STDOUT_FILENO;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::pair<double, QString>> m_lines;
};

// The steps of an open (the debug lines of "tovra.open"), each with the moment it arrived.
class OpenTrace
{
public:
    explicit OpenTrace(const LineClock& clock) : m_clock(clock)
    {
        s_trace = this;
        QLoggingCategory::setFilterRules(QStringLiteral("tovra.open.debug=true"));
        m_previous = qInstallMessageHandler(&OpenTrace::Handle);
    }
    ~OpenTrace()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_trace = nullptr;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.clear();
    }
    // One line per step: when it ended after t0 and how long it took since the step before.
    QString Lines(double t0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList out;
        double before = t0;
        for (const auto& [t, text] : m_steps) {
            out << QString::asprintf("        %7.1f ms  %+7.1f  %s%s", t - t0, t - before,
                                     qPrintable(text), t - before > 50 ? "   <-- over 50 ms" : "");
            before = t;
        }
        return out.join('\n');
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        OpenTrace* trace = s_trace;
        if (trace && context.category && QByteArray(context.category) == "tovra.open") {
            std::lock_guard<std::mutex> lock(trace->m_mutex);
            trace->m_steps.push_back({trace->m_clock.Now(), text});
            return;
        }
        if (trace && trace->m_previous)
            trace->m_previous(type, context, text);
    }

    static inline OpenTrace* s_trace = nullptr;
    const LineClock& m_clock;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<std::pair<double, QString>> m_steps;
};

// The application, timing every event it delivers: while an open is traced, an event that
// keeps the UI thread over 20 ms shows up in the trace with its receiver.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > 20 && lcOpen().isDebugEnabled())
            qCDebug(lcOpen, "(event %d to %s \"%s\" took %.1f ms, depth %d)", type,
                    receiver->metaObject()->className(), qPrintable(receiver->objectName()), ms,
                    m_depth);
        return result;
    }

private:
    int m_depth = 0;
};

// Milliseconds from action until the panel paints a picture it had not painted before.
double UntilFirstFrame(VideoPanel* panel, const std::function<void()>& action, QElapsedTimer& clock)
{
    double ms = -1;
    auto stamp = QObject::connect(panel, &VideoPanel::framePainted, [&] {
        if (ms < 0)
            ms = clock.nsecsElapsed() / 1e6;
    });
    action();
    (void)QTest::qWaitFor([&] { return ms >= 0; }, 30000);
    QObject::disconnect(stamp);
    return ms;
}

// The peer: a process that decodes the first picture of the file and ends.
int FirstFrame(const char* file)
{
    gst_init(nullptr, nullptr);
    gchar* escaped = g_strescape(file, nullptr);
    const std::string line = std::string("filesrc location=\"") + escaped +
                             "\" ! avidemux ! h264parse ! avdec_h264 ! fakesink name=out";
    g_free(escaped);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
    if (!pipeline)
        return 2;
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad* pad = gst_element_get_static_pad(out, "sink");
    static std::atomic<bool> got{false};
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            got = true;
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (int i = 0; i < 20000 && !got; ++i)
        g_usleep(500);
    _exit(got ? 0 : 1);
}

struct Viewer : test::CardWindow {
    VideoPanel* panel = nullptr;

    Viewer(const QString& programDir, const QString& card) : test::CardWindow(programDir, card)
    {
        panel = static_cast<VideoPanel*>(dlg->control(IDC_VIDEO_1));
    }
    bool WaitPrepared()
    {
        return QTest::qWaitFor([&] { return dlg->prefetchState() == 3; }, 60000);
    }
};

void OpenBench(const QString& programDir, const QString& card, const QString& cache, int runs)
{
    LineClock lines;
    OpenTrace trace(lines);
    Viewer v(programDir, card);
    QTest::qWait(500);
    StallMeter stall;
    // The peer reads its AVI from where the card is (a slow card's own file system, when the
    // card lives there).
    const QString copy =
        PeerAvi(programDir, card, qEnvironmentVariable("TOVRA_BENCH_PEER_DIR", cache));
    if (copy.isEmpty()) {
        std::printf("the peer's AVI could not be made\n");
        return;
    }
    std::vector<double> cold, copied, started, longest, peer, warm, copyOnly;
    for (int run = 0; run < runs; ++run) {
        // Cold: a row without a preparation (the row before the one just played). The first
        // row every time: the last one has no next row, so nothing would be prepared after it.
        const int row = 0;
        QElapsedTimer clock;
        clock.start();
        const double t0 = lines.Now();
        trace.Clear();
        DropPageCache();
        stall.Start();
        const double first = UntilFirstFrame(
            v.panel, [&] { v.dlg->OnFileDoubleClicked(row); }, clock);
        const double worst = stall.Stop();
        const QString steps = trace.Lines(t0);
        const double copyStart = lines.Find("gps_index 1", t0);
        const double copyDone = lines.Find("gps_index 2", t0);
        const double playerDone = lines.Find("durationTime", t0);
        cold.push_back(first);
        copied.push_back(copyDone - t0);
        started.push_back(playerDone - copyDone);
        longest.push_back(worst);

        // The peer, interleaved: process start to the first decoded picture.
        DropPageCache();
        QElapsedTimer p;
        p.start();
        const bool ok = Run("gst-launch-1.0",
                            {"-q", "filesrc", "location=" + copy, "!", "avidemux", "!", "h264parse",
                             "!", "avdec_h264", "!", "identity", "eos-after=1", "!", "fakesink"});
        peer.push_back(ok ? p.nsecsElapsed() / 1e6 : -1);

        // Warm: the next row with a finished preparation, opened aside as it is within a
        // playback tick or two of the preparation's end.
        v.WaitPrepared();
        const bool aside = QTest::qWaitFor([&] { return v.dlg->player().StandbyReady(); }, 5000);
        // Next, timed to the first picture; answers the open's steps.
        auto timedNext = [&](std::vector<double>& into) {
            const double t = lines.Now();
            trace.Clear();
            clock.restart();
            into.push_back(UntilFirstFrame(
                v.panel, [&] { v.dlg->OnNext(); }, clock));
            return trace.Lines(t);
        };
        const QString warmSteps = timedNext(warm);
        // And the row after it the moment its copy is there, before it was opened aside.
        v.WaitPrepared();
        const QString copyOnlySteps = timedNext(copyOnly);
        lines.Say("        the cold open, step by step (end after the double-click, time since the "
                  "step before):\n%s\n",
                  qPrintable(steps));
        lines.Say("        stalls over 40 ms (start+length): %s\n", qPrintable(stall.Gaps()));
        lines.Say("        the open with a finished preparation (the next recording %s aside), "
                  "step by step:\n%s\n",
                  aside ? "waiting" : "not yet opened", qPrintable(warmSteps));
        lines.Say("        the open the moment the copy is there, step by step:\n%s\n",
                  qPrintable(copyOnlySteps));
        lines.Say("run %d  cold open %7.1f ms (reading %6.1f ms from %6.1f, player start %6.1f ms, "
                  "first picture %6.1f ms after it), longest UI stall %6.1f ms ending at %6.1f ms "
                  "| peer first "
                  "frame %7.1f ms | open with a finished preparation %6.1f ms (the moment the "
                  "copy is there %6.1f ms)\n",
                  run + 1, first, copyDone - t0, copyStart - t0, playerDone - copyDone,
                  first - (playerDone - t0), worst, stall.LongestEnd(), peer.back(), warm.back(),
                  copyOnly.back());
    }
    lines.Say("median  cold open %7.1f ms (goal <= 450 ms and <= 1.5 x peer = %.1f ms)  peer "
              "%7.1f ms  ratio %.2f\n",
              Median(cold), 1.5 * Median(peer), Median(peer), Median(cold) / Median(peer));
    if (qEnvironmentVariableIsSet("TOVRA_BENCH_CARD"))
        lines.Say("        on a slow card: goal <= 1.2 x peer = %.1f ms (aim 0.5 x = %.1f ms)\n",
                  1.2 * Median(peer), 0.5 * Median(peer));
    lines.Say("median  reading %6.1f ms, player start %6.1f ms\n", Median(copied), Median(started));
    lines.Say("median  longest UI stall during the cold open %6.1f ms (goal <= 50 ms)\n",
              Median(longest));
    lines.Say("median  open with a finished preparation %6.1f ms (goal <= 100 ms); the moment "
              "the copy is there %6.1f ms\n",
              Median(warm), Median(copyOnly));
}

void AdvanceBench(const QString& programDir, const QString& card, int runs)
{
    LineClock lines;
    Viewer v(programDir, card);
    std::vector<double> gaps;
    for (int run = 0; run < runs; ++run) {
        v.dlg->OnFileDoubleClicked(0);
        v.WaitPrepared();
        // The prepared copy is opened aside within a playback tick or two.
        const bool standby = QTest::qWaitFor([&] { return v.dlg->player().StandbyReady(); }, 5000);
        v.dlg->player().SeekMs(static_cast<int32_t>(v.dlg->player().GetDurationMs()) - 1500);
        double lastOld = 0, firstNew = -1;
        std::vector<double> oldTimes;
        auto c = QObject::connect(v.panel, &VideoPanel::framePainted, [&] {
            const double t = lines.Now();
            if (v.dlg->fileName() == kNames[0]) {
                lastOld = t;
                oldTimes.push_back(t);
            } else if (firstNew < 0) {
                firstNew = t;
            }
        });
        (void)QTest::qWaitFor([&] { return firstNew >= 0; }, 30000);
        QObject::disconnect(c);
        // The hand-over's steps: the next row is taken ("openfile next"), the player has it
        // ("durationTime").
        const double taken = lines.Find("openfile next", lastOld);
        const double started = lines.Find("durationTime", lastOld);
        // The peer in the same run: how far apart the pictures of the recording were painted
        // over its last second, under whatever load the machine has.
        std::vector<double> intervals;
        for (std::size_t i = 1; i < oldTimes.size(); ++i)
            if (oldTimes[i] > lastOld - 1000)
                intervals.push_back(oldTimes[i] - oldTimes[i - 1]);
        gaps.push_back(firstNew - lastOld);
        lines.Say("run %d  auto-advance gap %7.1f ms (standby %s; last picture to the next row "
                  "taken %6.1f ms, to the player started %6.1f ms) | pictures before it %5.1f "
                  "ms apart (median), longest %5.1f ms\n",
                  run + 1, gaps.back(), standby ? "ready" : "not ready", taken - lastOld,
                  started - lastOld, Median(intervals),
                  intervals.empty() ? -1.0 : *std::max_element(intervals.begin(), intervals.end()));
    }
    lines.Say("median  auto-advance gap %7.1f ms (goal <= 50 ms, aim 33 ms)\n", Median(gaps));
}

void SoakBench(const QString& programDir, const QString& card, int count)
{
    Viewer v(programDir, card);
    v.dlg->OnFileDoubleClicked(0);
    QTest::qWait(2000);
    const int fd0 = OpenDescriptors();
    const double rss0 = ResidentMb();
    std::printf("playing one recording: %d descriptors, resident %.1f MB\n", fd0, rss0);
    std::fflush(stdout);
    if (bench::PrepareNext(*v.dlg)) {
        QTest::qWait(500);
        std::printf("with the next recording waiting aside: %d descriptors (%+d), resident %.1f "
                    "MB (%+.1f)\n",
                    OpenDescriptors(), OpenDescriptors() - fd0, ResidentMb(), ResidentMb() - rss0);
        std::fflush(stdout);
    }
    for (int n = 1; n <= count; ++n) {
        bench::AutoAdvance(*v.dlg);
        if (n % 10 == 0 || n == count) {
            QTest::qWait(500);
            std::printf("after %3d auto-advances (%d taken over from the standby): %d "
                        "descriptors (%+d), resident %.1f MB (%+.1f)\n",
                        n, v.dlg->player().StandbyTakeovers(), OpenDescriptors(),
                        OpenDescriptors() - fd0, ResidentMb(), ResidentMb() - rss0);
            std::fflush(stdout);
        }
    }
}

// A picture of the window two seconds into the first recording, for a look at the result.
void Shot(const QString& programDir, const QString& card, const QString& file)
{
    Viewer v(programDir, card);
    v.dlg->OnFileDoubleClicked(0);
    QTest::qWait(2000);
    v.dlg->grab().save(file);
    std::printf("window picture written to %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "first-frame")
        return FirstFrame(argv[2]);
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray("open");
    const int count = argc >= 3 ? std::max(1, atoi(argv[2])) : (mode == "soak" ? 100 : 5);
    bench::PrepareViewerProcess();
    TimingApplication app(argc, argv);
    // Drawn as the viewer draws it.
    const bool softwareWeb = ChooseWebViewRendering();
    const QString programDir = bench::ProgramDir();
    const QString cache = qEnvironmentVariable(
        "TOVRA_BENCH_CACHE",
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/tovra-bench");
    // TOVRA_BENCH_CARD: a copy of the card elsewhere (scripts/bench-viewer.sh open-slow puts
    // one on a card read at a set speed).
    const QString card = qEnvironmentVariable("TOVRA_BENCH_CARD", LargeCard(programDir, cache));
    if (card.isEmpty()) {
        std::printf("the card could not be made\n");
        return 1;
    }
    std::printf(
        "card %s: three 60 s recordings, 1920x1080 8 Mbit/s + 1280x720 4 Mbit/s, AAC; "
        "%d cores, load %s; web view drawn by %s\n",
        qPrintable(card), QThread::idealThreadCount(),
        [] {
            QFile f("/proc/loadavg");
            return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
        }()
            .constData(),
        softwareWeb ? "the processor (software renderer)" : "OpenGL");
    std::fflush(stdout);
    if (mode == "open")
        OpenBench(programDir, card, cache, count);
    else if (mode == "advance")
        AdvanceBench(programDir, card, count);
    else if (mode == "soak")
        SoakBench(programDir, card, count);
    else if (mode == "card")
        std::printf("%s\n", qPrintable(card));
    else if (mode == "shot" && argc >= 3)
        Shot(programDir, card, QString::fromLocal8Bit(argv[2]));
    else
        std::printf("unknown mode %s\n", mode.constData());
    return 0;
}
