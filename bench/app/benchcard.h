// The benchmarks' card, of the size real cameras record: three 60 s recordings of 1920x1080
// (8 Mbit/s) + 1280x720 (4 Mbit/s) H.264 with B-frames and AAC, made once with ffmpeg test
// sources and `kuvcard add`; the peer's AVI copy of its first recording; small helpers.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tovra
{
class CDunixDlg;
}

namespace tovra::bench
{

extern const QStringList kNames;

double Median(std::vector<double> v);
// Runs a program to its end; true when it ended well.
bool Run(const QString& program, const QStringList& args);
// The card in cache (made first when missing; a half-made card is made again); empty when it
// could not be made.
QString LargeCard(const QString& programDir, const QString& cache);
// The peer's file: the first recording's AVI copy, made once by the library into dir.
QString PeerAvi(const QString& programDir, const QString& card, const QString& dir);

// Past 4 s the window prepares the next row and opens it aside; true once it waits there.
bool PrepareNext(CDunixDlg& dlg);
// One auto-advance: the next recording prepared aside, then the position put near the end so
// that the playback tick moves on by itself (from the first row again after the last).
void AutoAdvance(CDunixDlg& dlg);

} // namespace tovra::bench
