/*
 * Builds the media fixtures by running ffmpeg and reads back what their pictures show. MakeClip
 * turns a recipe into a file name, returns a cached file of that name if it has content, and
 * otherwise encodes one from synthetic sources. MakeBrokenFile writes fixed bytes or damages a
 * copy of such a clip, leaving the cached one intact. NumberedPictures and PictureNumber are a
 * pair: the band layout and the polarity drawn by one must match what the other samples.
 */
#include "support/clips.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

namespace tovra::test
{

// Colours repeat after four streams, so stream 4 is red again; stream must not be negative. Stream
// 0's colour is the background that stays visible in the top left quadrant.
QColor StreamColour(int stream)
{
    static const QColor colours[] = {kTopLeft, QColor(255, 255, 0), QColor(255, 0, 255),
                                     QColor(0, 255, 255)};
    return colours[stream % 4];
}

namespace
{

QString Hex(QColor c)
{
    return QString::asprintf("0x%02X%02X%02X", c.red(), c.green(), c.blue());
}

QString DefaultCache()
{
    QString base = TestBinaryDir();
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + "/clips";
}

} // namespace

QString MakeClip(const ClipSpec& recipe, const QString& cacheFolder)
{
    const QString folder = cacheFolder.isEmpty() ? DefaultCache() : cacheFolder;
    QDir().mkpath(folder);
    const char* audioName[] = {"none", "pcm", "aac"};
    // The name is the cache key, so it carries each field of the recipe: the defaults give
    // v1_pcm_2s_320x240_30fps.avi. A new field has to go in here too, and a change to the ffmpeg
    // options below leaves clips already cached as they are.
    const QString name = QString("v%1_%2_%3s_%4x%5_%6fps.avi")
                             .arg(recipe.videoStreams)
                             .arg(audioName[static_cast<int>(recipe.audio)])
                             .arg(recipe.seconds)
                             .arg(recipe.width)
                             .arg(recipe.height)
                             .arg(recipe.fps);
    const QString path = folder + "/" + name;
    if (QFileInfo(path).size() > 0)
        return path;

    const QString size = QString("%1x%2").arg(recipe.width).arg(recipe.height);
    const QString length = QString::number(recipe.seconds);
    const int w2 = recipe.width / 2, h2 = recipe.height / 2;
    QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
    for (int s = 0; s < recipe.videoStreams; ++s) {
        QString source = QString("color=c=%1:s=%2:r=%3:d=%4")
                             .arg(Hex(StreamColour(s)), size)
                             .arg(recipe.fps)
                             .arg(length);
        // Three boxes of half the width and height cover all but the top left quadrant; at 320x240
        // they start at x=160, y=120.
        if (s == 0)
            source += QString(",drawbox=x=%1:y=0:w=%1:h=%2:color=%3:t=fill"
                              ",drawbox=x=0:y=%2:w=%1:h=%2:color=%4:t=fill"
                              ",drawbox=x=%1:y=%2:w=%1:h=%2:color=%5:t=fill")
                          .arg(w2)
                          .arg(h2)
                          .arg(Hex(kTopRight), Hex(kBottomLeft), Hex(kBottomRight));
        args << "-f"
             << "lavfi"
             << "-i" << source;
    }
    if (recipe.audio != ClipAudio::None)
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(length);
    for (int s = 0; s < recipe.videoStreams; ++s)
        args << "-map" << QString("%1:v").arg(s);
    // The tone was added after the video inputs, so its input index equals their count: with two
    // video streams they are 0 and 1, and the tone is 2.
    if (recipe.audio != ClipAudio::None)
        args << "-map" << QString("%1:a").arg(recipe.videoStreams);
    // No B-frames, so pictures are stored in display order, and a key frame at least every half
    // second: every 15 pictures at 30 fps.
    if (recipe.videoStreams > 0)
        args << "-c:v"
             << "libx264"
             << "-preset"
             << "ultrafast"
             << "-pix_fmt"
             << "yuv420p"
             << "-bf"
             << "0"
             << "-g" << QString::number(recipe.fps / 2);
    if (recipe.audio == ClipAudio::Pcm)
        args << "-c:a"
             << "pcm_s16le";
    else if (recipe.audio == ClipAudio::Aac)
        args << "-c:a"
             << "aac"
             << "-b:a"
             << "128k";
    // Written under a name of its own and renamed, so that test binaries running at the
    // same time never read a half-written clip.
    const QString partial = QString("%1.%2.part").arg(path).arg(QCoreApplication::applicationPid());
    // The format is named because ffmpeg cannot tell it from the .part ending.
    args << "-f"
         << "avi" << partial;

    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n%s\n", args.join(' ').toLocal8Bit().constData(),
                     ffmpeg.readAllStandardError().constData());
        QFile::remove(partial);
        return QString();
    }
    // QFile::rename does not replace an existing file, such as an empty one or one another test
    // binary has just finished.
    QFile::remove(path);
    QFile::rename(partial, path);
    return path;
}

QString MakeBrokenFile(BrokenFile kind, const QString& folder)
{
    const char* names[] = {"missing.avi", "empty.avi",     "text.avi",
                           "garbage.avi", "truncated.avi", "corrupt.avi"};
    // Indexed by the enum's value, so the names must keep the order of BrokenFile.
    const QString path = folder + "/" + names[static_cast<int>(kind)];
    // Clears what an earlier run left, which is all that Missing needs.
    QFile::remove(path);
    if (kind == BrokenFile::Missing)
        return path;

    QByteArray bytes;
    if (kind == BrokenFile::Text) {
        bytes = "This is a note, not a recording.\n";
    } else if (kind == BrokenFile::Garbage) {
        // A fixed pseudo-random sequence: the same fixture on every run.
        quint32 x = 2463534242u;
        bytes.resize(64 * 1024);
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
    } else if (kind != BrokenFile::Empty) {
        QFile good(MakeClip({1, ClipAudio::Pcm, 2.0}));
        if (!good.open(QIODevice::ReadOnly))
            return path;
        bytes = good.readAll();
        if (kind == BrokenFile::Truncated) {
            // Keeping the first third also cuts off the index at the end of the file.
            bytes.truncate(bytes.size() / 3);
        } else {
            // Header, chunk headers and index stay intact; the payload of every video
            // chunk after its first bytes is overwritten, so the decoder meets broken
            // pictures. The index gives the chunks' offsets from the "movi" tag.
            const qsizetype movi = bytes.indexOf("movi");
            const qsizetype idx1 = bytes.lastIndexOf("idx1");
            auto u32 = [&](qsizetype at) {
                return qFromLittleEndian<quint32>(bytes.constData() + at);
            };
            if (movi > 0 && idx1 > movi) {
                // The index's length follows its tag; the end is held to the file's size so that
                // no entry is read past the buffer.
                const qsizetype end = std::min<qsizetype>(idx1 + 8 + u32(idx1 + 4), bytes.size());
                // Entries are 16 bytes: chunk id, flags, offset at 8, size at 12. Only "00dc", the
                // compressed video of stream 0, is damaged; audio entries are skipped.
                for (qsizetype e = idx1 + 8; e + 16 <= end; e += 16) {
                    if (bytes.mid(e, 4) != "00dc")
                        continue;
                    const qsizetype chunk = movi + u32(e + 8);
                    const qsizetype size = u32(e + 12);
                    // Skips the 8-byte chunk header and 6 bytes of payload: a 1000-byte payload is
                    // overwritten from its byte 6 to 999. The idx1 limit keeps a bad entry from
                    // reaching the index.
                    for (qsizetype i = chunk + 8 + 6; i < chunk + 8 + size && i < idx1; ++i)
                        bytes[i] = static_cast<char>(i * 131);
                }
            }
        }
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return path;
}

bool Near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString NumberedPictures(bool rear, const QString& size)
{
    // Band floor(X*6/W) shows that bit of the picture number N: picture 5 (binary 101) sets bands
    // 0 and 2. Set bits are luma 235 in front and 16 in the rear, with neutral chroma. The 40
    // pictures fit into six bits.
    return QString("nullsrc=s=%1:r=10:d=4,geq=lum='if(mod(floor(N/pow(2,floor(X*6/W))),2),"
                   "%2,%3)':cb=128:cr=128,format=yuv420p")
        .arg(size)
        .arg(rear ? 16 : 235)
        .arg(rear ? 235 : 16);
}

QStringList NumberedEncoding()
{
    // The key frame distances go by output video stream, so the front stream must be mapped first
    // and the rear second.
    return {"-c:v", "libx264", "-crf", "10", "-g:v:0", "10", "-g:v:1", "1", "-bf", "0"};
}

int PictureNumber(const QImage& picture, bool rear)
{
    if (picture.isNull())
        return -1;
    int n = 0;
    for (int bit = 0; bit < 6; ++bit) {
        // Samples the middle of each band, away from edges blurred by coding: at width 320, x is
        // 26, 80, 133, 186, 240 and 293.
        const int x = (2 * bit + 1) * picture.width() / 12;
        const bool white = qGray(picture.pixel(x, picture.height() / 2)) > 128;
        // White means 1 in front and 0 in the rear. Read with the wrong polarity, n comes out as
        // 63 - n, so 5 gives 58 and no number matches itself.
        n |= int(white != rear) << bit;
    }
    return n;
}

} // namespace tovra::test
