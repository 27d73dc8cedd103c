// The player's open of a card recording: straight from the card (the card source) against
// the playable copy first (the container library's AVI copy into a working folder, then the
// file opened), each from the library call to the first picture of both channels, with the
// card's store dropped from the page cache before each open (posix_fadvise, no root needed)
// and the bytes read meanwhile (/proc/self/io rchar). Interleaved runs, medians.
//
//   card_open_bench [card folder] [runs] [recording name]
//
// The card defaults to the viewer benchmark's 1080p + 720p card in the benchmark cache
// (scripts/bench-viewer.sh open makes it); throttling the card (a slow reader) is for the
// caller to arrange, e.g. a loop device under a cgroup read limit.
#include "catalogue/cardrecording.h"
#include "catalogue/kuvbinding.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Bytes this process has read through read calls so far.
double ReadMb()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toDouble() / (1024.0 * 1024.0);
    return 0;
}

void DropFromPageCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct Figures {
    std::vector<double> ms, mb;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("TOVRA_AUDIO_SINK", qgetenv("TOVRA_AUDIO_SINK").isEmpty()
                                    ? QByteArray("fakesink")
                                    : qgetenv("TOVRA_AUDIO_SINK"));
    QApplication app(argc, argv);
    const QString card =
        argc >= 2
            ? QString::fromLocal8Bit(argv[1])
            : qEnvironmentVariable("TOVRA_BENCH_CACHE", QStandardPaths::writableLocation(
                                                            QStandardPaths::GenericCacheLocation) +
                                                            "/tovra-bench") +
                  "/large-card";
    const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string name = argc >= 4 ? argv[3] : "20240601_120000_N.avi";
    tovra::KuvBinding kuv;
    if (!kuv.Load((QCoreApplication::applicationDirPath() + "/../bin").toStdString()) ||
        !kuv.HasRecordingCalls() || kuv.Open(QFile::encodeName(card).constData()) != 1) {
        std::printf("no card at %s, or no container library with the recording calls\n",
                    qPrintable(card));
        return 1;
    }
    QTemporaryDir working;
    kuv.Set_Pcfolder((working.path() + "/").toUtf8().constData());

    QWidget window;
    window.resize(1300, 400);
    auto* panel1 = new tovra::VideoPanel(&window);
    auto* panel2 = new tovra::VideoPanel(&window);
    panel1->setGeometry(0, 0, 640, 360);
    panel2->setGeometry(650, 0, 640, 360);
    window.show();
    tovra::MediaPlayer player;
    player.Bind(2, panel1, panel2);
    player.SetWorkAside(true);

    auto firstPictures = [&] {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000 &&
               (player.FramesDelivered(0) == 0 ||
                (player.GetVideoChannelCount() > 1 && player.FramesDelivered(1) == 0))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        return player.FramesDelivered(0) > 0;
    };
    std::vector<uint8_t> gsensor(KUV_TELEMETRY_BUFFER), gps(KUV_TELEMETRY_BUFFER);
    Figures fromCard, fromCopy;
    // One warm-up of each, for the plugins and the library's first use.
    for (int run = -1; run < runs; ++run) {
        for (const bool direct : {true, false}) {
            player.StopAndClose();
            player.WaitRetired();
            QFile::remove(working.path() + "/" + QString::fromStdString(name));
            DropFromPageCache(card + "/KUVSTORE.DAT");
            const double mb = ReadMb();
            QElapsedTimer clock;
            clock.start();
            bool opened = false;
            if (direct) {
                opened = player.Open(tovra::CardMediaSource(kuv, name, gsensor.data(), gps.data()),
                                     0, -1);
            } else {
                opened = kuv.Make_Play_File(name.c_str(), gsensor.data(), gps.data()) == 1 &&
                         player.Open(working.path() + "/" + QString::fromStdString(name), 0, -1);
            }
            if (!opened || !firstPictures()) {
                std::printf("%s open failed\n", direct ? "card" : "copy");
                return 1;
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (run < 0)
                continue;
            Figures& f = direct ? fromCard : fromCopy;
            f.ms.push_back(ms);
            f.mb.push_back(ReadMb() - mb);
            std::printf("run %d  %s  %8.1f ms  %7.1f MB read\n", run,
                        direct ? "from the card " : "copy, then open", ms, ReadMb() - mb);
            std::fflush(stdout);
        }
    }
    player.StopAndClose();
    player.WaitRetired();
    std::printf("median  from the card %8.1f ms (%.1f MB read)  copy then open %8.1f ms (%.1f MB "
                "read)  ratio %.2f\n",
                Median(fromCard.ms), Median(fromCard.mb), Median(fromCopy.ms), Median(fromCopy.mb),
                Median(fromCard.ms) / Median(fromCopy.ms));
    return 0;
}
