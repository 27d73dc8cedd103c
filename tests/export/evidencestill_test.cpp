// Evidence stills: the decode of one channel's picture at a moment, at the stream's own
// size; the stamp; new names on every save; the pictures folder.
#include "export/evidencestill.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace tovra
{
namespace
{

// A clip of two video streams of different sizes at 10 pictures a second, key frames
// every second in the front stream; the rear stream is all key frames (the AVI muxer marks
// every picture of a second video stream as one). Every picture carries its number n as its grey
// level: the front stream gets brighter (luma 16 + 5n), the rear one darker (luma 235 - 5n).
QString NumberedClip(const QString& folder)
{
    const QString path = folder + "/numbered.avi";
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg",
                 {"-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "nullsrc=s=640x360:r=10:d=4,geq=lum='16+5*N':cb=128:cr=128,format=yuv420p",
                  "-f",
                  "lavfi",
                  "-i",
                  "nullsrc=s=320x240:r=10:d=4,geq=lum='235-5*N':cb=128:cr=128,format=yuv420p",
                  "-map",
                  "0",
                  "-map",
                  "1",
                  "-c:v",
                  "libx264",
                  "-crf",
                  "10",
                  "-g:v:0",
                  "10",
                  "-g:v:1",
                  "1",
                  "-bf",
                  "0",
                  path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// The picture number a decoded picture carries (read at its centre).
int FrontNumber(const QImage& picture)
{
    const int r = qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
    return int(std::lround(r / (5 * 255.0 / 219.0)));
}
int RearNumber(const QImage& picture)
{
    const int r = qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
    return int(std::lround((255 - r) / (5 * 255.0 / 219.0)));
}

TEST(EvidenceStill, DecodesTheChannelsPictureAtTheMoment)
{
    QTemporaryDir dir;
    const QString clip = NumberedClip(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        int64_t ms;
        int number;
    };
    // Between key frames too: the picture is decoded up to the moment, not the key frame's.
    for (const Case& c : {Case{0, 0}, Case{650, 6}, Case{1150, 11}, Case{1250, 12}, Case{1500, 15},
                          Case{2349, 23}, Case{3850, 38}}) {
        SCOPED_TRACE(c.ms);
        const QImage front = DecodeFrameAt(clip, 0, c.ms);
        const QImage rear = DecodeFrameAt(clip, 1, c.ms);
        ASSERT_EQ(front.size(), QSize(640, 360));
        ASSERT_EQ(rear.size(), QSize(320, 240));
        EXPECT_EQ(FrontNumber(front), c.number);
        // The second video stream comes out of GStreamer's AVI demuxer and decoder with some
        // pictures stamped one picture early; its picture may be the next one.
        EXPECT_GE(RearNumber(rear), c.number);
        EXPECT_LE(RearNumber(rear), c.number + 1);
    }
    EXPECT_TRUE(DecodeFrameAt(clip, 2, 0).isNull());
    EXPECT_TRUE(DecodeFrameAt(dir.path() + "/missing.avi", 0, 0).isNull());
    QFile text(dir.path() + "/text.avi");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all");
    text.close();
    EXPECT_TRUE(DecodeFrameAt(text.fileName(), 0, 0).isNull());
}

TEST(EvidenceStill, StampTextAndPicture)
{
    StillMoment m;
    m.time = QDateTime(QDate(2016, 12, 31), QTime(15, 30, 12));
    EXPECT_EQ(StampText(m), QString("2016-12-31 15:30:12  |  GPS 정보 없음"));
    m.speedKmh = 45.9;
    m.latitude = 37.518723;
    m.longitude = -127.018723;
    EXPECT_EQ(StampText(m), QString("2016-12-31 15:30:12  |  45 km/h  |  37.518723, -127.018723"));

    // On a mid-grey picture the stamp's box is darker and holds white writing; the rest of
    // the picture is untouched.
    for (QSize size : {QSize(1920, 1080), QSize(320, 240)}) {
        SCOPED_TRACE(size.width());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        const QString text = StampText(m);
        StampPicture(picture, text);
        const QRect box = StampRect(size, text);
        EXPECT_EQ(box.left(), 0);
        EXPECT_EQ(box.bottom(), size.height() - 1);
        int white = 0, dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const int r = qRed(picture.pixel(x, y));
                white += r > 220;
                dark += r < 60;
            }
        EXPECT_GT(white, 40);
        EXPECT_GT(dark, box.width() * box.height() / 3);
        EXPECT_EQ(picture.pixel(size.width() - 1, 0), QColor(128, 128, 128).rgb());
        EXPECT_EQ(picture.pixel(size.width() - 1, box.top() - 1), QColor(128, 128, 128).rgb());
        EXPECT_EQ(picture.pixel(box.right() + 1 < size.width() ? box.right() + 1 : 0, 0),
                  QColor(128, 128, 128).rgb());
    }
}

TEST(EvidenceStill, EverySaveMakesANewFile)
{
    QTemporaryDir dir;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString first = SaveStillPng(picture, dir.path(), "rec_153012_A");
    picture.fill(Qt::blue);
    const QString second = SaveStillPng(picture, dir.path(), "rec_153012_A");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(QImage(first).pixelColor(0, 0), QColor(Qt::red)); // the first stays as it was
    EXPECT_EQ(QImage(second).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(QImage(second).size(), QSize(64, 48));
    // Only the two pictures: no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_TRUE(SaveStillPng(QImage(), dir.path(), "empty").isEmpty());
    EXPECT_TRUE(SaveStillPng(picture, dir.path() + "/missing", "x").isEmpty());
}

TEST(EvidenceStill, FolderInThePicturesFolder)
{
    QTemporaryDir dir;
    qputenv("XDG_PICTURES_DIR", dir.path().toUtf8());
    EXPECT_EQ(EvidenceFolder(), dir.path() + "/TOVRA");
    EXPECT_TRUE(QDir(dir.path() + "/TOVRA").exists());
    qunsetenv("XDG_PICTURES_DIR");
}

} // namespace
} // namespace tovra
