// Evidence stills: the decode of one channel's picture at a moment, at the stream's own
// size; the stamp; new names on every save; the pictures folder.
#include "export/evidencestill.h"
#include "support/clips.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

// A clip of two video streams of different sizes at 10 pictures a second, 40 pictures each,
// key frames every second in the front stream; every picture of the rear stream is a key
// frame. Every picture carries its number n in six vertical bands, bit 0 on the left: a set
// bit is white in the front stream and black in the rear one. (Bands, not grey levels: a
// level read back after the colour conversion is a few steps off, enough to round to the
// neighbouring number.)
QString NumberedClip(const QString& folder)
{
    const QString path = folder + "/numbered.avi";
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                       test::NumberedPictures(false, "640x360"), "-f", "lavfi",
                                       "-i", test::NumberedPictures(true), "-map", "0", "-map", "1"}
                               << test::NumberedEncoding() << path);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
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
    // The last picture (39, from 3.9 s) is on screen up to the end, at the end itself and
    // at the end of a sound that outlasts the pictures.
    for (const Case& c :
         {Case{0, 0}, Case{650, 6}, Case{1150, 11}, Case{1250, 12}, Case{1500, 15}, Case{2349, 23},
          Case{3850, 38}, Case{3900, 39}, Case{3999, 39}, Case{4000, 39}, Case{4300, 39}}) {
        SCOPED_TRACE(c.ms);
        const QImage front = DecodeFrameAt(clip, 0, c.ms);
        const QImage rear = DecodeFrameAt(clip, 1, c.ms);
        ASSERT_EQ(front.size(), QSize(640, 360));
        ASSERT_EQ(rear.size(), QSize(320, 240));
        EXPECT_EQ(test::PictureNumber(front, false), c.number);
        EXPECT_EQ(test::PictureNumber(rear, true), c.number);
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
    m.speedUnit = SpeedUnit::Mph; // 45.9 km/h are 28.5 mph
    EXPECT_EQ(StampText(m), QString("2016-12-31 15:30:12  |  28 mph  |  37.518723, -127.018723"));
    m.speedUnit = SpeedUnit::Kmh;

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
