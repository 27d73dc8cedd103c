/*
 * Prepares the files the benchmarks share and drives the window through its recordings. LargeCard
 * encodes two streams with ffmpeg and adds them to a card under three names; PeerAvi then exports
 * the first of these from that finished card. Both reuse earlier results and return an empty
 * string on failure. PrepareNext and AutoAdvance act on a live window and wait by running its
 * event loop.
 */
#include "bench/app/benchcard.h"

#include "app/dunixdlg.h"
#include "catalogue/kuvbinding.h"
#include "catalogue/recordinglists.h"
#include "playback/mediaplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace tovra::bench
{

const QStringList kNames = {"20240601_120000_N.avi", "20240601_120100_N.avi",
                            "20240601_120200_N.avi"};

double Median(std::vector<double> v)
{
    // No samples gives -1, which no measured time can be.
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    // An even count averages the middle two: 4, 1, 3, 2 gives 2.5.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    // Waits without a time limit; a program that cannot start, crashes or exits with a nonzero
    // code gives false.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString LargeCard(const QString& programDir, const QString& cache)
{
    const QString media = cache + "/media";
    const QString card = cache + "/large-card";
    // The marker is written last, so a card without it is rebuilt.
    if (QFile::exists(card + "/.complete"))
        return card;
    QDir().mkpath(media);
    const QString front = media + "/front_1080p.mp4";
    const QString rear = media + "/rear_720p.mp4";
    std::printf("making the 1080p + 720p card in %s (once)\n", qPrintable(card));
    std::fflush(stdout);
    auto encode = [](const QString& out, const QStringList& inputs, const QString& rate) {
        if (QFileInfo(out).size() > 0)
            return true;
        // ffmpeg writes under a temporary name, and only a successful run is renamed, so an
        // interrupted encode is never taken for a finished one. The name still ends in .mp4
        // because ffmpeg picks the container from it.
        const QString part = out + ".part.mp4";
        QStringList args = {"-hide_banner", "-loglevel", "error", "-y"};
        args << inputs << QStringList{"-c:v",     "libx264", "-preset",  "veryfast", "-b:v", rate,
                                      "-maxrate", rate,      "-bufsize", "16M",      "-bf",  "2",
                                      "-g",       "30",      "-pix_fmt", "yuv420p",  "-c:a", "aac",
                                      "-b:a",     "128k",    part};
        return Run("ffmpeg", args) && QFile::rename(part, out);
    };
    if (!encode(front,
                {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=60", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=48000:duration=60"},
                "8M") ||
        !encode(rear, {"-f", "lavfi", "-i", "testsrc=s=1280x720:r=30:d=60"}, "4M"))
        return {};
    // Removes what an interrupted run left, so no recording is added twice; the encoded streams
    // lie outside this folder and are kept.
    QDir(card).removeRecursively();
    for (const QString& name : kNames)
        if (!Run(programDir + "/kuvcard",
                 {"add", card, "--front", front, "--rear", rear, "--name", name}))
            return {};
    // Opening for writing is enough to create the empty marker.
    QFile(card + "/.complete").open(QIODevice::WriteOnly);
    return card;
}

QString PeerAvi(const QString& programDir, const QString& card, const QString& dir)
{
    const QString path = dir + "/copy-1080p-720p.avi";
    if (QFileInfo(path).size() > 0)
        return path;
    KuvBinding kuv;
    // The trailing slash matters: the file name is appended directly below.
    const QString folder = dir + "/peer-making/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Each step runs only if the one before it succeeded.
    const bool made = kuv.Load(programDir.toStdString()) &&
                      kuv.Open(QFile::encodeName(card).constData()) &&
                      kuv.Set_Pcfolder(QFile::encodeName(folder).constData()) &&
                      kuv.Make_Avi_File(kNames[0].toUtf8().constData());
    // Moved out before the working folder is deleted, so path appears only after a successful
    // export.
    const bool placed = made && QFile::rename(folder + kNames[0], path);
    QDir(folder).removeRecursively();
    return placed ? path : QString();
}

bool PrepareNext(CDunixDlg& dlg)
{
    dlg.player().SeekMs(5000);
    // Both conditions must hold within 20 s, otherwise the result is false.
    return QTest::qWaitFor([&] { return dlg.prefetchState() == 3 && dlg.player().StandbyReady(); },
                           20000);
}

void AutoAdvance(CDunixDlg& dlg)
{
    // With three rows, row 2 gives 3 >= 3 and playback restarts at row 0; so does a window that is
    // not playing.
    if (dlg.fileRow() + 1 >= dlg.lists().FileCount() || dlg.playState() != 1) {
        dlg.OnFileDoubleClicked(0); // the last row stops: start again from the first
        QTest::qWait(300);
    }
    // Taken before the seek, because a changed name is how the wait below recognises the advance.
    const QString before = dlg.fileName();
    PrepareNext(dlg);
    // A 60000 ms recording is put at 59200, leaving 0.8 s to play out.
    dlg.player().SeekMs(static_cast<int32_t>(dlg.player().GetDurationMs()) - 800);
    (void)QTest::qWaitFor([&] { return dlg.fileName() != before && dlg.playState() == 1; }, 60000);
}

} // namespace tovra::bench
