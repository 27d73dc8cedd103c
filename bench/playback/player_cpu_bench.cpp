// CPU time of the player over a two-channel recording (1920x1080 + 1280x720 at 30 fps,
// H.264, AAC) played to its end on two shown panels, against a gst-launch-1.0 pipeline
// that only decodes and converts the same file into fake sinks, both in real time.
//
//   player_cpu_bench [cache folder] [runs]
//
// The clip is made once with the ffmpeg command-line tool and kept in the cache folder.
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU time of user and kernel mode together since the process began, so callers subtract two
// readings. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN counts a child only
// once it has ended and been waited for.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Returns the clip's path, or an empty string when ffmpeg fails. ffmpeg writes under a .part name
// and the finished file is renamed, so a broken-off run is not taken for the clip the next time.
QString MakeClip(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = folder + "/two_channel_20s.avi";
    // size() is 0 for a missing file too, so a missing and an empty clip are both made anew.
    if (QFileInfo(path).size() > 0)
        return path;
    std::printf("making %s (once)\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + ".part";
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    // The .part ending tells ffmpeg nothing about the container, hence the explicit -f avi. -map
    // brings in both video streams, -g 30 gives a key frame at least once a second, and -bf 0
    // leaves out B-frames.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel",
                            "error",        "-y",
                            "-f",           "lavfi",
                            "-i",           "testsrc2=s=1920x1080:r=30:d=20",
                            "-f",           "lavfi",
                            "-i",           "testsrc=s=1280x720:r=30:d=20",
                            "-f",           "lavfi",
                            "-i",           "sine=frequency=440:sample_rate=48000:duration=20",
                            "-map",         "0:v",
                            "-map",         "1:v",
                            "-map",         "2:a",
                            "-c:v",         "libx264",
                            "-preset",      "veryfast",
                            "-pix_fmt",     "yuv420p",
                            "-g",           "30",
                            "-bf",          "0",
                            "-c:a",         "aac",
                            "-b:a",         "128k",
                            "-f",           "avi",
                            partial});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return QString();
    // QFile::rename does not replace an existing file, so an empty one left at path has to go
    // first.
    QFile::remove(path);
    QFile::rename(partial, path);
    return path;
}

// Times are in seconds; the frame counts stay 0 for the reference, which paints nothing.
struct Run {
    double cpu = 0;
    double wall = 0;
    long frames1 = 0;
    long frames2 = 0;
};

Run RunPlayer(const QString& clip)
{
    QWidget window;
    window.resize(1090, 720);
    auto* panel1 = new tovra::VideoPanel(&window);
    auto* panel2 = new tovra::VideoPanel(&window);
    panel1->setObjectName("1148");
    panel2->setObjectName("1149");
    panel1->setGeometry(10, 60, 530, 400);
    panel2->setGeometry(550, 60, 530, 400);
    Run run;
    QObject::connect(panel1, &tovra::VideoPanel::framePainted, [&] { ++run.frames1; });
    QObject::connect(panel2, &tovra::VideoPanel::framePainted, [&] { ++run.frames2; });
    window.show();
    // Lets the window come up before the first CPU reading, so the work handled here is left out
    // of the player's figure.
    QCoreApplication::processEvents();

    tovra::MediaPlayer player;
    player.Bind(2, panel1, panel2);
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    player.SetParserOption(1);
    if (!player.Open(clip, 0, -1) || player.GetVideoChannelCount() != 2) {
        std::printf("the player could not open %s\n", qPrintable(clip));
        std::exit(1);
    }
    player.SeekMs(0);
    player.Play();
    // The playback tick of the main window: every 300 ms it reads the position and the
    // duration; the event loop sleeps in between.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Ends at the clip's end, noticed up to 300 ms late, or once 40 s, twice the clip's
        // length, have passed since the open began, in case the position stops advancing.
        if (player.GetPositionMs() >= player.GetDurationMs() || wall.elapsed() > 40000)
            loop.quit();
    });
    tick.start(300);
    loop.exec();
    // Closed before the second reading, so the cost of closing counts toward the player.
    player.StopAndClose();
    run.wall = wall.elapsed() / 1000.0;
    run.cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    return run;
}

Run RunReference(const QString& clip)
{
    // One branch, used for both video streams. sync=true makes the sinks wait for each buffer's
    // time, so the reference runs for about the clip's 20 s, as the player does, instead of
    // decoding at full speed.
    const QString video = "queue ! h264parse ! avdec_h264 ! videoconvert ! "
                          "video/x-raw,format=BGRA ! fakesink sync=true";
    const QString line = QString("filesrc location=\"%1\" ! avidemux name=d "
                                 "d.video_0 ! %2 d.video_1 ! %2 "
                                 "d.audio_0 ! queue ! aacparse ! avdec_aac ! audioconvert ! "
                                 "audioresample ! fakesink sync=true")
                             .arg(clip, video);
    // ffmpeg from MakeClip is already in this reading when the clip was made in this process, and
    // the subtraction removes it.
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QProcess launch;
    launch.setProcessChannelMode(QProcess::ForwardedChannels);
    launch.start("sh", {"-c", "exec gst-launch-1.0 -q " + line});
    launch.waitForFinished(-1);
    Run run;
    run.wall = wall.elapsed() / 1000.0;
    run.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (launch.exitCode() != 0)
        std::printf("gst-launch-1.0 ended with %d\n", launch.exitCode());
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TOVRA_AUDIO_SINK", "fakesink", 0);
    QApplication app(argc, argv);
    const QString cache =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                       "/tovra-bench";
    const QString clip = MakeClip(cache);
    if (clip.isEmpty()) {
        std::printf("could not make the clip\n");
        return 1;
    }
    // Interleaved, so that both meet the same load on a shared machine; medians of the runs.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<Run> players, references;
    for (int i = 0; i < runs; ++i) {
        players.push_back(RunPlayer(clip));
        references.push_back(RunReference(clip));
        std::printf("run %d  player %.2f CPU s, gst-launch %.2f CPU s, ratio %.2f\n", i + 1,
                    players.back().cpu, references.back().cpu,
                    references.back().cpu > 0 ? players.back().cpu / references.back().cpu : 0);
        std::fflush(stdout);
    }
    // Orders by CPU time and returns a whole run, so the wall time and frames printed belong to
    // the same run as the CPU figure. With 4 runs it takes index 2, the upper of the middle two.
    auto median = [](std::vector<Run> v) {
        std::sort(v.begin(), v.end(), [](const Run& a, const Run& b) { return a.cpu < b.cpu; });
        return v[v.size() / 2];
    };
    const Run player = median(players);
    const Run reference = median(references);
    std::printf("\nTwo-channel playback, 1920x1080 + 1280x720 at 30 fps, H.264 + AAC, 20 s "
                "(medians of %d interleaved runs)\n",
                runs);
    std::printf("%-34s %10s %10s\n", "", "CPU s", "wall s");
    std::printf("%-34s %10.2f %10.2f   (frames painted %ld + %ld)\n", "player (two panels)",
                player.cpu, player.wall, player.frames1, player.frames2);
    std::printf("%-34s %10.2f %10.2f\n", "gst-launch decode + convert", reference.cpu,
                reference.wall);
    // A reference without measured CPU time gives 0 instead of a division by zero.
    const double ratio = reference.cpu > 0 ? player.cpu / reference.cpu : 0;
    std::printf("%-34s %10.2f   (goal at most 1.15)\n", "ratio player / gst-launch", ratio);
    return 0;
}
