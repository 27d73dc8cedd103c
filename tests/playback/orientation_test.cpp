/*
 * Checks the mirror and flip settings: how they are read from an ini file, written back, and
 * stepped between off and on. The tests that touch a file work in a temporary directory of their
 * own, so none depends on another.
 */
#include "playback/orientation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

TEST(Orientation, ReadTable)
{
    const struct {
        const char* content;
        int mirror;
        int flip;
    } cases[] = {
        {"[Mirror]\nm_Mirror_state=1\nm_Flip_state=0\n", 1, 0},
        {"[Mirror]\nm_Mirror_state=1.7\nm_Flip_state=2\n", 1, 2},
        {"[Mirror]\nm_Mirror_state=abc\n", 0, 0},
        // Read as a number: the leading digits count, whatever follows.
        {"[Mirror]\nm_Mirror_state=1abc\nm_Flip_state= 1 \n", 1, 1},
        {"[Mirror]\nm_Mirror_state=-1x\nm_Flip_state=.9e1z\n", -1, 9},
        {"[Mirror]\nm_Mirror_state=1,5\nm_Flip_state=+2.5.1\n", 1, 2},
        {"[Other]\nm_Mirror_state=1\n", 0, 0},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = SettingsFilePath(dir.path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // Closing flushes the buffered text to disk; LoadOrientation opens the file by its path
        // and could otherwise find it empty.
        f.close();
        const OrientationSettings s = LoadOrientation(path);
        EXPECT_EQ(s.m_Mirror_state, c.mirror) << c.content;
        // Fractions are cut off, so 1.7 gives 1, and ".9e1z" is read as 0.9 times ten, which is 9.
        EXPECT_EQ(s.m_Flip_state, c.flip) << c.content;
    }
}

TEST(Orientation, MissingFileIsBothOffAndSaveRoundTrips)
{
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + "/");
    EXPECT_TRUE(path.endsWith("/mirror.ini"));
    EXPECT_FALSE(path.contains("//"));
    const OrientationSettings none = LoadOrientation(path);
    EXPECT_EQ(none.m_Mirror_state + none.m_Flip_state, 0);
    ASSERT_TRUE(SaveOrientation(path, {1, 0}));
    const OrientationSettings back = LoadOrientation(path);
    EXPECT_EQ(back.m_Mirror_state, 1);
    EXPECT_EQ(back.m_Flip_state, 0);
}

TEST(Orientation, PressingCyclesOffOnOff)
{
    EXPECT_EQ(NextOrientationValue(0), 1);
    EXPECT_EQ(NextOrientationValue(1), 0);
    // A stored 2 counts as on, so the next press gives 0.
    EXPECT_EQ(NextOrientationValue(2), 0);
}

} // namespace
} // namespace tovra
