/*
 * Checks the pictures taken from the player and the photos fetched through the recorder library,
 * by writing real files and reading them back. The snapshot tests build a path from a stamp and a
 * channel, save what the player shows and compare size and colour with the generated clip. The
 * photo tests load a fake library whose answer depends on the photo's name, then run ExtractPhoto
 * and LoadPhotoAndDelete in that order on one working folder. Failures matter as much as
 * successes: each must leave no file behind.
 */
#include "export/snapshot.h"
#include "support/playerfixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::ClipAudio;
using test::MakeClip;
using test::PlayerWindow;

TEST(SnapshotStamp, HasTheShapeOfTheReportNames)
{
    // The 42 milliseconds are padded to three digits: 09:30:05.042 becomes 093005042, nine digits
    // after the underscore.
    const QDateTime when(QDate(2018, 9, 18), QTime(9, 30, 5, 42));
    EXPECT_EQ(SnapshotStamp(when), "20180918_093005042");
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{9}$").match(SnapshotStamp()).hasMatch());
    EXPECT_EQ(SnapshotPath("/out/", "20180918_093005042", 0), "/out/20180918_093005042_A.bmp");
    EXPECT_EQ(SnapshotPath("/out/", "20180918_093005042", 1), "/out/20180918_093005042_B.bmp");
}

struct SnapshotCase {
    int videoStreams;
    int channel;
    bool written;
    // Left invalid in the row that writes nothing, since the test returns before reading it.
    QColor centre; // of the written picture
};

class ChannelSnapshot : public ::testing::TestWithParam<SnapshotCase>
{
};

TEST_P(ChannelSnapshot, WritesTheChannelOnScreenAsBmp)
{
    const SnapshotCase& c = GetParam();
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(MakeClip({c.videoStreams, ClipAudio::Pcm, 2.0})));
    QTemporaryDir dir;
    const QString path = SnapshotPath(dir.path() + "/", SnapshotStamp(), c.channel);
    EXPECT_EQ(SaveChannelSnapshot(*w.player, c.channel, path), c.written);
    EXPECT_EQ(QFile::exists(path), c.written);
    if (!c.written)
        return;
    QImage saved(path, "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(320, 240));
    // A quarter of the way in, not the middle: pixel (80, 60) of 320x240, the centre of the top
    // left quarter.
    const QColor centre = saved.pixelColor(saved.width() / 4, saved.height() / 4);
    EXPECT_TRUE(test::Near(centre, c.centre)) << centre.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelSnapshot,
                         ::testing::Values(SnapshotCase{1, 0, true, test::kTopLeft},
                                           SnapshotCase{1, 1, false, {}},
                                           SnapshotCase{2, 0, true, test::kTopLeft},
                                           SnapshotCase{2, 1, true, test::StreamColour(1)}));

TEST(ChannelSnapshotWithoutGraph, WritesNothing)
{
    // The last argument 0 keeps a sink already chosen in the environment.
    setenv("TOVRA_AUDIO_SINK", "fakesink", 0);
    MediaPlayer player;
    QTemporaryDir dir;
    const QString path = dir.path() + "/x_A.bmp";
    EXPECT_FALSE(SaveChannelSnapshot(player, 0, path));
    EXPECT_FALSE(QFile::exists(path));
}

// ---- Photos.

struct PhotoCase {
    // Becomes the end of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* label;
    const char* name;
    bool libraryLoaded;
    // The answer of ExtractPhoto: 0 for the empty name and for names that are not a plain file
    // name, 1 for the others, even when the library is not loaded or gives no picture.
    int extracted;
    bool loaded;
};

class Photo : public ::testing::TestWithParam<PhotoCase>
{
};

TEST_P(Photo, IsShownOnceAndLeavesNoFileBehind)
{
    const PhotoCase& c = GetParam();
    QTemporaryDir program, root;
    ASSERT_TRUE(QFile::copy(test::TestBinaryDir() + "/libfakepicture.so",
                            program.path() + "/libKUVLib.so"));
    // A small JPEG for the library to hand out.
    const QString jpeg = root.path() + "/source.jpg";
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 30));
    ASSERT_TRUE(source.save(jpeg, "JPEG"));
    qputenv("FAKE_PICTURE_JPEG", QFile::encodeName(jpeg));

    // The working folder lies inside root, so a name climbing out with "../" would land next to
    // source.jpg, where the last check sees it.
    const QString working = root.path() + "/work/";
    QDir().mkpath(working);
    KuvBinding kuv;
    if (c.libraryLoaded) {
        ASSERT_TRUE(kuv.Load(program.path().toStdString()));
    }

    // Starts out filled, so a null image after a failed load proves that the old picture was
    // cleared.
    QImage photo(8, 8, QImage::Format_RGB32); // the picture shown before
    EXPECT_EQ(ExtractPhoto(kuv, working, c.name), c.extracted);
    EXPECT_EQ(LoadPhotoAndDelete(working, c.name, photo), c.loaded);
    if (c.loaded) {
        EXPECT_EQ(photo.size(), QSize(64, 48));
        // JPEG is lossy, so the colour is compared with a tolerance.
        EXPECT_TRUE(test::Near(photo.pixelColor(10, 10), QColor(200, 30, 30)));
    } else {
        EXPECT_TRUE(photo.isNull());
    }
    // Nothing left in the working folder, and nothing written beside or above it.
    EXPECT_TRUE(QDir(working).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"source.jpg"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Photo,
    ::testing::Values(PhotoCase{"Good", "good_photo.jpg", true, 1, true},
                      PhotoCase{"EmptyFromTheLibrary", "missing.jpg", true, 1, false},
                      PhotoCase{"LengthPastTheBuffer", "oversize.jpg", true, 1, false},
                      PhotoCase{"NoLibrary", "good_photo.jpg", false, 1, false},
                      PhotoCase{"ClimbsOut", "../good_escape.jpg", true, 0, false},
                      PhotoCase{"SubFolder", "sub/good.jpg", true, 0, false},
                      PhotoCase{"Dots", "..", true, 0, false},
                      PhotoCase{"Empty", "", true, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tovra
