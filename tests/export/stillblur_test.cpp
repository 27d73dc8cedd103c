// The blur on what leaves the viewer as a picture: an evidence still saved with the blur on
// has the box of the picture on screen blurred under a sharp stamp, the rear's box turned
// with the picture; a box file that cannot be read saves nothing; and the report's channel
// pictures, grabbed as the player shows them, have the boxes turned the same way.
#include "export/evidencestill.h"
#include "export/stillblur.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

constexpr char kName[] = "noisy.avi";

// Two channels of fine noise at 10 pictures a second for 4 s: detail everywhere.
QString NoisyClip(const QString& folder)
{
    const QString path = folder + "/" + kName;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "color=gray:size=640x360:rate=10:duration=4,noise=alls=90:allf=t",
                            "-f",
                            "lavfi",
                            "-i",
                            "color=gray:size=320x180:rate=10:duration=4,noise=alls=90:allf=t",
                            "-map",
                            "0",
                            "-map",
                            "1",
                            "-c:v",
                            "libx264",
                            "-crf",
                            "4",
                            "-g",
                            "10",
                            "-bf",
                            "0",
                            path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// The sum of the squared Laplacian of the grey picture inside box (2 pixels in from its edges),
// per pixel.
double Detail(const QImage& image, const QRect& box)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.bits()),
                         size_t(rgb.bytesPerLine()));
    cv::Mat grey, lap;
    cv::cvtColor(pixels(cv::Rect(box.x(), box.y(), box.width(), box.height())), grey,
                 cv::COLOR_BGRA2GRAY);
    cv::Laplacian(grey, lap, CV_32F);
    const cv::Rect inner(2, 2, box.width() - 4, box.height() - 4);
    return cv::sum(lap(inner).mul(lap(inner)))[0] / inner.area();
}

// A front track that moves 20 pixels right with every picture, and a still rear one.
privacy::BoxSet MovingBoxes()
{
    privacy::BoxSet set;
    set.recording = kName;
    privacy::BoxTrack front;
    for (int i = 0; i < 40; ++i)
        front.boxes[i] = {cv::Rect(40 + 20 * i, 100, 100, 80), privacy::BoxState::Tracked, i * 100};
    set.Add(front);
    privacy::BoxTrack rear;
    rear.channel = privacy::Channel::Rear;
    for (int i = 0; i < 40; ++i)
        rear.boxes[i] = {cv::Rect(20, 30, 80, 60), privacy::BoxState::Tracked, i * 100};
    set.Add(rear);
    return set;
}

StillRequest Request(const QString& clip, const privacy::BoxStore& store, bool blur)
{
    StillRequest r;
    r.source = clip;
    r.channels = 2;
    // Picture 12 is on screen from 1.2 s; the next picture's box is nearer in time.
    r.positionMs = 1290;
    r.stamp = QStringLiteral("2016-12-31 15:30:12  |  GPS 정보 없음");
    r.stem = blur ? QStringLiteral("blurred") : QStringLiteral("plain");
    r.mirrorRear = true;
    r.blur = blur;
    r.boxes = store;
    r.recording = kName;
    return r;
}

TEST(StillBlur, AStillWithTheBlurOnHidesTheBoxOnScreenUnderASharpStamp)
{
    QTemporaryDir dir;
    const QString clip = NoisyClip(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    qputenv("XDG_PICTURES_DIR", dir.path().toUtf8());
    const privacy::BoxStore store(dir.path().toStdString() + "/boxes");
    QDir().mkpath(dir.path() + "/boxes");
    std::string error;
    ASSERT_TRUE(store.Save(MovingBoxes(), error)) << error;

    const StillResult plain = SaveStillPair(Request(clip, store, false));
    const StillResult blurred = SaveStillPair(Request(clip, store, true));
    ASSERT_EQ(plain.saved.size(), 2);
    ASSERT_EQ(blurred.saved.size(), 2);
    const QImage frontBefore(plain.saved[0]), frontAfter(blurred.saved[0]);
    const QImage rearBefore(plain.saved[1]), rearAfter(blurred.saved[1]);

    // Picture 12's box, and the rear's box turned left to right with the picture.
    const QRect front(40 + 20 * 12, 100, 100, 80), rear(320 - 20 - 80, 30, 80, 60);
    EXPECT_LE(Detail(frontAfter, front), 0.1 * Detail(frontBefore, front));
    EXPECT_LE(Detail(rearAfter, rear), 0.1 * Detail(rearBefore, rear));
    // Elsewhere, and the stamp over it, as they were.
    const QRect away(40, 220, 100, 60);
    EXPECT_EQ(frontAfter.copy(away), frontBefore.copy(away));
    const QRect stamp = StampRect(frontBefore.size(), Request(clip, store, true).stamp);
    EXPECT_EQ(frontAfter.copy(stamp), frontBefore.copy(stamp));
    qunsetenv("XDG_PICTURES_DIR");
}

TEST(StillBlur, ABoxFileThatCannotBeReadSavesNothing)
{
    QTemporaryDir dir;
    const QString clip = NoisyClip(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    qputenv("XDG_PICTURES_DIR", dir.path().toUtf8());
    const privacy::BoxStore store(dir.path().toStdString() + "/boxes");
    QDir().mkpath(dir.path() + "/boxes");
    QFile broken(QString::fromStdString(store.PathOf(kName)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("TOVRA-BLUR 9\n");
    broken.close();
    const StillResult result = SaveStillPair(Request(clip, store, true));
    EXPECT_TRUE(result.saved.isEmpty());
    EXPECT_FALSE(result.blurRefused.empty());
    EXPECT_TRUE(QDir(dir.path() + "/TOVRA").entryList(QDir::Files).isEmpty());
    qunsetenv("XDG_PICTURES_DIR");
}

struct TurnCase {
    const char* name;
    int channel;
    bool mirrored, flipped;
    QRect blurred; // where the box of (20, 30, 80, 60) lies in the 320x180 picture
};

class StillBlurTurnTest : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(StillBlurTurnTest, TheBoxTurnsWithThePicture)
{
    const TurnCase& c = GetParam();
    QImage picture(320, 180, QImage::Format_RGB32);
    cv::Mat pixels(180, 320, CV_8UC4, picture.bits(), size_t(picture.bytesPerLine()));
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
    const QImage before = picture.copy();
    privacy::BoxSet set;
    privacy::BoxTrack t;
    t.channel = c.channel ? privacy::Channel::Rear : privacy::Channel::Front;
    t.boxes[5] = {cv::Rect(20, 30, 80, 60), privacy::BoxState::User, 500};
    set.Add(t);
    EXPECT_EQ(BlurStill(picture, set, StillBlur{c.channel, 510, c.mirrored, c.flipped}), 1);
    EXPECT_LE(Detail(picture, c.blurred), 0.1 * Detail(before, c.blurred));
    // The unturned place keeps its detail unless it is the same (its upper part: flipped, the
    // turned box with its margin reaches into the lower).
    const QRect plain(20, 30, 80, 50);
    if (!plain.intersects(c.blurred)) {
        EXPECT_EQ(picture.copy(plain), before.copy(plain));
    }
    // The other camera's picture is not touched.
    QImage other = before.copy();
    EXPECT_EQ(BlurStill(other, set, StillBlur{1 - c.channel, 510, c.mirrored, c.flipped}), 0);
    EXPECT_EQ(other, before);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, StillBlurTurnTest,
    ::testing::Values(TurnCase{"Front", 0, false, false, QRect(20, 30, 80, 60)},
                      TurnCase{"Rear", 1, false, false, QRect(20, 30, 80, 60)},
                      TurnCase{"Mirrored", 1, true, false, QRect(220, 30, 80, 60)},
                      TurnCase{"Flipped", 1, false, true, QRect(20, 90, 80, 60)},
                      TurnCase{"Both", 1, true, true, QRect(220, 90, 80, 60)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tovra
