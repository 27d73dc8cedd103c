// The map file reader on small files the test writes, and the map file kept in the settings.
#include "app/playbackwords.h"
#include "playback/tilefile.h"
#include "support/tilefixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::TileFileFlaw;

// Writes one good file and several unusable ones, then checks that the status, isOpen(), the
// message for the user and Tile() agree for each path.
TEST(TileFile, OpensOnlyAFileWithPictureTilesAndSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("good.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(good));
    const QString wrongTable = dir.filePath("wrong-table.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(wrongTable, TileFileFlaw::WrongTable));
    const QString notPicture = dir.filePath("not-a-picture.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(notPicture, TileFileFlaw::NotAPicture));
    const QString noTiles = dir.filePath("no-tiles.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(noTiles, TileFileFlaw::NoTiles));
    const QString text = dir.filePath("text.mbtiles");
    {
        // The block closes the file at its end, so the words are on disk before the reader opens
        // it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database, just some words in a file\n");
    }
    const QString empty = dir.filePath("empty.mbtiles");
    // The temporary QFile is destroyed at the end of the statement and leaves a file of zero
    // bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString halfWritten = dir.filePath("half.mbtiles");
    {
        // The first third of the good file begins with the same bytes as the whole, so a look at
        // the start alone could not tell them apart.
        QFile whole(good);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile half(halfWritten);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(whole.read(whole.size() / 3));
    }

    // An empty path means that no file is chosen and is not an error, while a path that leads
    // nowhere is Missing and a folder is Unreadable.
    const struct {
        QString path;
        TileFileStatus status;
    } cases[] = {
        {good, TileFileStatus::Ok},
        {"", TileFileStatus::None},
        {dir.filePath("nowhere.mbtiles"), TileFileStatus::Missing},
        {dir.path(), TileFileStatus::Unreadable},
        {text, TileFileStatus::Malformed},
        {empty, TileFileStatus::Malformed},
        {halfWritten, TileFileStatus::Malformed},
        {wrongTable, TileFileStatus::Malformed},
        {notPicture, TileFileStatus::Malformed},
        {noTiles, TileFileStatus::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new object for each case, so that no earlier Open can affect the result.
        TileFile file;
        EXPECT_EQ(file.Open(c.path), c.status);
        EXPECT_EQ(file.isOpen(), c.status == TileFileStatus::Ok);
        // Only Ok and None go without a message; every other status must give the user some text.
        const bool told = !TileFileMessage(c.status).isEmpty();
        EXPECT_EQ(told, c.status != TileFileStatus::Ok && c.status != TileFileStatus::None);
        if (!file.isOpen()) {
            // Asking a reader that is not open must give an empty optional.
            EXPECT_FALSE(file.Tile(1, 0, 0));
        }
    }
}

// MBTiles counts its rows from the bottom, while Tile() takes them from the top: at zoom 1, y = 0
// is the stored row 2^1 - 1 - 0 = 1.
TEST(TileFile, AnswersTilesCountedFromTheTopWithTheirZoomRangeAndView)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("world.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(path));
    TileFile file;
    ASSERT_EQ(file.Open(path), TileFileStatus::Ok);
    EXPECT_EQ(file.minZoom(), 1);
    EXPECT_EQ(file.maxZoom(), 2);
    EXPECT_EQ(file.centerZoom(), 1);
    EXPECT_DOUBLE_EQ(file.centerLatitude(), 0);
    EXPECT_DOUBLE_EQ(file.centerLongitude(), 0);

    for (const test::TestTile& t : test::KnownTiles()) {
        SCOPED_TRACE(testing::Message() << t.z << "/" << t.x << "/" << t.y);
        const std::optional<QByteArray> bytes = file.Tile(t.z, t.x, t.y);
        // Stops the test here, because the optional is dereferenced below.
        ASSERT_TRUE(bytes);
        // The type is worked out from the tile's bytes alone, so PNG and JPEG tiles can share one
        // file.
        EXPECT_EQ(TileFile::PictureType(*bytes),
                  QByteArray(t.format) == "PNG" ? "image/png" : "image/jpeg");
        const QImage image = QImage::fromData(*bytes);
        ASSERT_FALSE(image.isNull());
        // Compared with a tolerance, since JPEG does not keep colours exactly.
        EXPECT_TRUE(test::Near(image.pixelColor(128, 128), t.colour));
    }
    // Missing at zoom 2, outside the grid, negative, deeper than any map.
    const int absent[][3] = {{2, 0, 0},  {2, 3, 3},  {1, 2, 0},  {1, 0, 2},
                             {-1, 0, 0}, {1, -1, 0}, {31, 0, 0}, {3, 0, 0}};
    // Zoom z has columns and rows 0 to 2^z - 1, so at zoom 1 an index of 2 is already outside.
    // Zoom 31 matters because 1 << 31 does not fit a signed 32-bit int, and 3/0/0 is a valid place
    // but deeper than the file's maximum zoom of 2.
    for (const auto& a : absent)
        EXPECT_FALSE(file.Tile(a[0], a[1], a[2])) << a[0] << "/" << a[1] << "/" << a[2];
}

// State shared between two readers would show here: the failed Open of the second must leave the
// first one's tiles readable.
TEST(TileFile, TwoOpenFilesAndAReopenKeepTheirOwnTiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.mbtiles"), b = dir.filePath("b.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(a));
    ASSERT_TRUE(test::WriteTileFile(b, TileFileFlaw::NotAPicture));
    TileFile first, second;
    ASSERT_EQ(first.Open(a), TileFileStatus::Ok);
    EXPECT_EQ(second.Open(b), TileFileStatus::Malformed);
    EXPECT_TRUE(first.Tile(1, 1, 1));
    // Reopening the same object on a bad file closes the good one.
    EXPECT_EQ(first.Open(b), TileFileStatus::Malformed);
    // If the old tiles were still served, the reader would contradict the Malformed it has just
    // returned.
    EXPECT_FALSE(first.Tile(1, 1, 1));
}

TEST(TileFileSetting, KeptBesideTheMirrorSectionWhichStaysAsItWas)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("mirror.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written as raw text so that the later checks can compare the values as strings; 1.7 must
        // not come back in another notation.
        f.write("[Mirror]\nm_Mirror_state=1.7\nm_Flip_state=0\n");
    }
    // A setting that was never written reads as an empty string.
    EXPECT_EQ(ReadTileFileSetting(ini), "");
    // Spaces and Korean letters must survive the INI file's escaping. The test never creates this
    // map file, so storing the path must not depend on its existence.
    const QString tiles = "/home/user/지도/seoul map.mbtiles";
    ASSERT_TRUE(WriteTileFileSetting(ini, tiles));
    EXPECT_EQ(ReadTileFileSetting(ini), tiles);
    {
        // Reads the file with QSettings directly, in a scope that ends before the setting is
        // written again.
        QSettings check(ini, QSettings::IniFormat);
        EXPECT_EQ(check.value("Mirror/m_Mirror_state").toString(), "1.7");
        EXPECT_EQ(check.value("Mirror/m_Flip_state").toString(), "0");
    }
    ASSERT_TRUE(WriteTileFileSetting(ini, ""));
    EXPECT_EQ(ReadTileFileSetting(ini), "");
    QSettings check(ini, QSettings::IniFormat);
    // An empty path removes the key. Reading the setting could not show this, since an absent key
    // and an empty value both give "".
    EXPECT_FALSE(check.contains("Map/TileFile"));
    EXPECT_EQ(check.value("Mirror/m_Mirror_state").toString(), "1.7");
}

} // namespace
} // namespace tovra
