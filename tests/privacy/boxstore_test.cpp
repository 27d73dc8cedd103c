// The folder of blur boxes: a set saved is loaded back; a recording without boxes loads
// empty; a damaged or foreign file is reported and left where it is, so that saving nothing
// over it never happens by accident; an empty set removes the file.
#include "privacy/boxstore.h"

#include "privacy/boxfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

using namespace tovra::privacy;

namespace
{

BoxSet OneBox(const std::string& recording)
{
    BoxSet set;
    set.recording = recording;
    BoxTrack plate;
    plate.kind = TargetKind::Plate;
    plate.SetKey(3, cv::Rect(10, 20, 30, 12), 100);
    set.Add(plate);
    return set;
}

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(BoxStore, KeepsLoadsAndRemovesARecordingsBoxes)
{
    QTemporaryDir dir;
    // The other tests pass the folder with a slash at its end; both forms must lead to a usable
    // path.
    const BoxStore store(dir.path().toStdString()); // no trailing slash
    const std::string name = "20170101_120000_N.avi";
    std::string error;

    // A recording never saved gives an empty set that already carries its name, ready to be filled
    // and saved, and no refusal.
    BoxStore::Loaded none = store.Load(name);
    EXPECT_TRUE(none.set.tracks.empty());
    EXPECT_EQ(none.set.recording, name);
    EXPECT_TRUE(none.refused.empty());

    ASSERT_TRUE(store.Save(OneBox(name), error)) << error;
    BoxStore::Loaded back = store.Load(name);
    ASSERT_EQ(back.set.tracks.size(), 1u);
    EXPECT_EQ(back.set.tracks[0].boxes.at(3).rect, cv::Rect(10, 20, 30, 12));

    // The set has no tracks but still needs the recording's name, since that decides which file is
    // removed.
    BoxSet cleared;
    cleared.recording = name;
    ASSERT_TRUE(store.Save(cleared, error)) << error;
    EXPECT_FALSE(Exists(store.PathOf(name)));
    EXPECT_TRUE(store.Save(cleared, error)) << "removing what is not there is no fault";
}

TEST(BoxStore, ARefusedFileIsReportedAndLeftInPlace)
{
    QTemporaryDir dir;
    const BoxStore store(dir.path().toStdString() + "/");
    const std::string name = "20170101_120000_N.avi";
    struct Case {
        const char* what;
        std::string text;
    };
    // The first text stops before its end line. The second is a complete, valid file stored under
    // the wrong recording's path, so only the name written inside it gives it away.
    const Case cases[] = {
        {"cut short", "TOVRA-BLUR 1\nrecording 20170101_120000_N.avi\ntrack 1 front plate\n"},
        {"another recording's", FormatBoxFile(OneBox("20170101_120100_N.avi"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the stream, so the text is on disk before Load reads it.
            std::ofstream out(store.PathOf(name), std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        BoxStore::Loaded loaded = store.Load(name);
        EXPECT_TRUE(loaded.set.tracks.empty());
        // The refusal text is what tells this case from a recording without boxes, as both give an
        // empty set.
        EXPECT_FALSE(loaded.refused.empty());
        EXPECT_TRUE(Exists(store.PathOf(name)));
    }
}

// A store without a folder can still be asked for boxes and answers with none, but saving must
// fail with a message so that the loss is not silent.
TEST(BoxStore, WithoutAFolderNothingIsKept)
{
    const BoxStore store;
    std::string error;
    EXPECT_FALSE(store.Keeps());
    EXPECT_TRUE(store.Load("a.avi").set.tracks.empty());
    EXPECT_FALSE(store.Save(OneBox("a.avi"), error));
    EXPECT_FALSE(error.empty());
}
