// Files written at names that may hold anything: a regular file, nothing, a link planted
// by someone else (to a file of the user's, or dangling), a folder, a device, a FIFO, a
// read-only file. What is written replaces only a regular file the user may write; the
// rest is refused with its reason and left exactly as it was. The mode follows the umask,
// a pair is replaced together or not at all, and a writer killed half-way leaves nothing.
#include "base/newfile.h"
#include "base/stalesweep.h"
#include "base/targetcheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tovra;

namespace
{

std::string Read(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
}

// Returns void because ASSERT_TRUE needs that, and a failed open leaves only this helper, not the
// calling test. The file closes as f goes out of scope, so the text is on disk before the caller
// goes on.
void Put(const std::string& path, const std::string& text)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

bool IsLink(const std::string& path)
{
    // lstat judges the name itself, so a dangling link still counts as a link, where stat would
    // follow it and fail.
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Every name in the folder but "." and "..", hidden ones included.
QStringList Names(const std::string& folder)
{
    // QDir::System brings in FIFOs and dangling links, which would otherwise be missing from the
    // list. Sorting by name lets two snapshots be compared with ==.
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

struct Folder {
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared before it: members are initialised in order of
    // declaration. The folder and what lies in it go when the Folder does.
    std::string path = dir.path().toStdString();
    std::string At(const std::string& name) const { return path + "/" + name; }
};

// Each case runs on the file system of the test folder and once more as on a FAT one, where
// the writer falls back to hidden temporary names and plain renames.
class NewFile : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { base::SimulateFatForTest(GetParam()); }
    // Set back to false so that tests outside this fixture, such as StaleSweep, don't run with the
    // FAT behaviour still switched on.
    void TearDown() override { base::SimulateFatForTest(false); }
};

} // namespace

TEST_P(NewFile, ReplacesOnlyARegularFileTheUserMayWrite)
{
    struct Case {
        const char* what;
        std::function<void(const Folder&)> plant; // what lies at "target" before
        bool written;
        // Empty for the written cases, where it is not looked at.
        const char* reason; // a part of the refusal's text
    };
    const Case cases[] = {
        {"nothing", [](const Folder&) {}, true, ""},
        {"a regular file", [](const Folder& f) { Put(f.At("target"), "old"); }, true, ""},
        {"a link to a file of the user's",
         [](const Folder& f) {
             // The known text would show a write that went through the link into the victim.
             Put(f.At("victim"), "keep me");
             ASSERT_EQ(::symlink(f.At("victim").c_str(), f.At("target").c_str()), 0);
         },
         false, "symbolic link"},
        {"a dangling link",
         [](const Folder& f) {
             // The victim is never made here. A writer that followed the link would create it, and
             // the comparison of folder listings would show the extra name.
             ASSERT_EQ(::symlink(f.At("victim").c_str(), f.At("target").c_str()), 0);
         },
         false, "symbolic link"},
        {"a folder", [](const Folder& f) { ASSERT_EQ(::mkdir(f.At("target").c_str(), 0755), 0); },
         false, "folder"},
        {"a FIFO", [](const Folder& f) { ASSERT_EQ(::mkfifo(f.At("target").c_str(), 0644), 0); },
         false, "not a regular file"},
        {"a read-only file",
         [](const Folder& f) {
             Put(f.At("target"), "old");
             // A rename over a file needs write permission on the folder, not on the file, so a
             // plain rename would replace this one. The refusal has to come from looking at the
             // file itself.
             ASSERT_EQ(::chmod(f.At("target").c_str(), 0444), 0);
         },
         false, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        c.plant(f);
        // Taken after planting and before the write, so it holds just what a refusal must leave.
        const QStringList before = Names(f.path);
        struct stat was {
        };
        // lstat again, to record a planted link rather than what it leads to. It fails only for
        // the "nothing" case, which is one of the written ones.
        const bool existed = ::lstat(f.At("target").c_str(), &was) == 0;
        std::string error;
        const bool ok = base::WriteWholeFile(f.At("target"), "new", 3, &error);
        EXPECT_EQ(ok, c.written) << error;
        if (c.written) {
            EXPECT_EQ(Read(f.At("target")), "new");
        } else {
            // A refusal must give both its reason and the full path it concerns.
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_NE(error.find(f.At("target")), std::string::npos) << error;
            struct stat now {
            };
            ASSERT_TRUE(existed);
            ASSERT_EQ(::lstat(f.At("target").c_str(), &now), 0);
            // The same inode shows that the entry was not swapped for another with equal content.
            // The mode holds the type as well as the permissions, so a link turned into a file
            // would fail on the next line.
            EXPECT_EQ(now.st_ino, was.st_ino);
            EXPECT_EQ(now.st_mode, was.st_mode);
            EXPECT_EQ(now.st_size, was.st_size);
            // Nothing was made where a link leads, and nothing was left beside it.
            EXPECT_EQ(Names(f.path), before);
            // True only in the case that planted a victim: QFile::exists follows links, and the
            // other cases have no such file.
            if (QFile::exists(QString::fromStdString(f.At("victim")))) {
                EXPECT_EQ(Read(f.At("victim")), "keep me");
            }
        }
        if (c.written) {
            // The target is the only name left, so no temporary file stays behind after a
            // successful write either.
            EXPECT_EQ(Names(f.path), QStringList{"target"});
        }
    }
}

// Permissions do not keep root from renaming a file over a device node, so the refusal must rest
// on the type of what lies there.
TEST_P(NewFile, ADeviceIsNeverReplacedAlsoForRoot)
{
    struct stat before {
    };
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    std::string error;
    EXPECT_FALSE(base::WriteWholeFile("/dev/null", "x", 1, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    struct stat after {
    };
    ASSERT_EQ(::lstat("/dev/null", &after), 0);
    // lstat would show a link or a regular file put in the node's place, and st_rdev tells that it
    // still stands for the same device.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_P(NewFile, TheModeIsTheOneTheUmaskGives)
{
    const struct {
        mode_t umask;
        // The expected mode is 0666 without the bits of the umask: 027 takes group write and
        // everything for others, which leaves 0640.
        mode_t mode;
    } cases[] = {{077, 0600}, {022, 0644}, {002, 0664}, {027, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        Folder f;
        // The umask belongs to the whole process. It is put back before ASSERT_TRUE, which may
        // leave the test, so a failure can't carry it over into later tests.
        const mode_t old = ::umask(c.umask);
        const bool ok = base::WriteWholeFile(f.At("clip.mp4"), "x", 1);
        ::umask(old);
        ASSERT_TRUE(ok);
        struct stat st {
        };
        ASSERT_EQ(::stat(f.At("clip.mp4").c_str(), &st), 0);
        // 07777 cuts off the file type, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST_P(NewFile, APairIsReplacedTogetherOrNotAtAll)
{
    struct Case {
        const char* what;
        std::function<void(const Folder&)> plant;
        bool ok;
        // What Read gives for each name once the commit is over. In the refused cases y.mp4 must
        // still be "old", although nothing was wrong with that name itself.
        const char* mp4; // afterwards
        const char* gpx;
    };
    const Case cases[] = {
        {"both new", [](const Folder&) {}, true, "new mp4", "new gpx"},
        {"both replaced",
         [](const Folder& f) {
             Put(f.At("y.mp4"), "old");
             Put(f.At("y.gpx"), "old track");
         },
         true, "new mp4", "new gpx"},
        {"the track is a folder",
         [](const Folder& f) {
             Put(f.At("y.mp4"), "old");
             ASSERT_EQ(::mkdir(f.At("y.gpx").c_str(), 0755), 0);
         },
         false, "old", "<none>"},
        {"the track is a link",
         [](const Folder& f) {
             Put(f.At("y.mp4"), "old");
             ASSERT_EQ(::symlink("elsewhere", f.At("y.gpx").c_str()), 0);
         },
         false, "old", "<none>"},
        {"the track is read-only",
         [](const Folder& f) {
             Put(f.At("y.mp4"), "old");
             Put(f.At("y.gpx"), "old track");
             ASSERT_EQ(::chmod(f.At("y.gpx").c_str(), 0444), 0);
         },
         false, "old", "old track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        // Declared outside the block because it is compared after both writers are gone.
        QStringList before;
        {
            // Both writers start while their names are free, so Valid() holds in each case and a
            // refusal can come only from CommitTogether.
            base::NewFile mp4(f.At("y.mp4"));
            base::NewFile gpx(f.At("y.gpx"));
            ASSERT_TRUE(mp4.Valid()) << mp4.Error();
            ASSERT_TRUE(gpx.Valid()) << gpx.Error();
            ASSERT_TRUE(mp4.Write("new mp4", 7));
            ASSERT_TRUE(gpx.Write("new gpx", 7));
            // What lies under the names is planted while the files are written, so the
            // commit's own checks decide.
            c.plant(f);
            // The new files' own hidden names (as on FAT) go with them.
            for (const QString& name : Names(f.path))
                if (!base::IsTemporaryName(name.toStdString()))
                    before << name;
            std::string error;
            // The video comes first and the refused cases all fail on the track. An "old" y.mp4
            // afterwards therefore shows that the first file was not replaced on its own.
            EXPECT_EQ(base::CommitTogether({&mp4, &gpx}, error), c.ok) << error;
            if (!c.ok) {
                EXPECT_NE(error.find("y.gpx"), std::string::npos) << error;
            }
        }
        // Read after the writers' destructors have run, so the listing below also shows whether
        // their hidden names went with them.
        EXPECT_EQ(Read(f.At("y.mp4")), c.mp4);
        EXPECT_EQ(Read(f.At("y.gpx")), c.gpx);
        if (!c.ok) {
            EXPECT_EQ(Names(f.path), before);
        } else
            EXPECT_EQ(Names(f.path), (QStringList{"y.gpx", "y.mp4"}));
    }
}

TEST_P(NewFile, ANewNameNeverTakesOneThatIsTaken)
{
    struct Case {
        const char* what;
        std::function<void(const Folder&)> plant;
        bool saved;
    };
    const Case cases[] = {
        {"nothing", [](const Folder&) {}, true},
        {"a file", [](const Folder& f) { Put(f.At("still.png"), "old"); }, false},
        {"a dangling link",
         [](const Folder& f) {
             ASSERT_EQ(::symlink(f.At("victim").c_str(), f.At("still.png").c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        c.plant(f);
        {
            base::NewFile file(f.At("still.png"));
            // A dangling link is refused at once; a file is a name taken only for CommitAsNew.
            if (file.Valid()) {
                ASSERT_TRUE(file.Write("png", 3));
                // False when the name is taken: the planted file then keeps its text, unlike with
                // WriteWholeFile, which replaces a regular file.
                EXPECT_EQ(file.CommitAsNew(), c.saved);
            } else {
                EXPECT_FALSE(c.saved);
            }
        }
        // exists() follows links, so this fails if a victim was made through the dangling one.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(f.At("victim"))));
        if (c.saved) {
            EXPECT_EQ(Read(f.At("still.png")), "png");
        } else if (!IsLink(f.At("still.png"))) {
            EXPECT_EQ(Read(f.At("still.png")), "old");
        }
        // Each case ends with one name: the saved picture, the old file or the link. A second one
        // would be a leftover temporary.
        EXPECT_EQ(Names(f.path).size(), 1);
    }
}

TEST_P(NewFile, AWriterKilledHalfWayLeavesNothingOrWhatTheSweepRemoves)
{
    Folder f;
    Put(f.At("clip.mp4"), "old");
    // The writer runs in a child so that SIGKILL ends only that process. No destructor runs there,
    // so nothing the writer would do on its way out can tidy up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        base::NewFile file(f.At("clip.mp4"));
        file.Write("partial", 7);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child died by the signal and did not reach _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(f.At("clip.mp4")), "old");
    QStringList names = Names(f.path);
    if (!GetParam()) {
        // Here the part had no name in the folder before a commit, so it vanished with the
        // process.
        EXPECT_EQ(names, QStringList{"clip.mp4"});
        return;
    }
    // Without unnamed files the part stays under its hidden name until a sweep finds it
    // old enough.
    ASSERT_EQ(names.size(), 2);
    names.removeAll("clip.mp4");
    EXPECT_TRUE(base::IsTemporaryName(names.first().toStdString()));
    // With the default age the fresh part is spared, since its writer could still be at work. With
    // an age of 0 the same file is swept, and the count of 1 says so.
    EXPECT_EQ(base::SweepStaleTemporaries(f.path), 0);
    EXPECT_EQ(base::SweepStaleTemporaries(f.path, 0), 1);
    EXPECT_EQ(Names(f.path), QStringList{"clip.mp4"});
}

TEST_P(NewFile, ALongNameStillGetsItsTemporaryFile)
{
    Folder f;
    // 254 bytes, one below the usual limit of 255. A leading dot and an ending like
    // ".tovra-a1B2c3" would add 14 and make 268, so the temporary name can't simply be the full
    // name with additions.
    const std::string name = std::string(250, 'n') + ".mp4";
    EXPECT_TRUE(base::WriteWholeFile(f.At(name), "x", 1));
    EXPECT_EQ(Names(f.path), QStringList{QString::fromStdString(name)});
    EXPECT_LE(base::NameOf(base::TemporaryNameFor(f.At(name))).size(), 255u);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, NewFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fat" : "Native"; });

TEST(StaleSweep, RemovesOnlyOwnOldTemporaryFiles)
{
    struct Case {
        const char* name;
        enum {
            File,
            Link,
            Folder,
            OtherUser
        } kind;
        // Whether the file time is set back to twice kStaleSeconds ago. Otherwise it stays at the
        // moment of creation.
        bool old;
        bool swept;
    };
    // The first row is the only one to be swept, and the others each break one condition: age,
    // type, owner or name. The ending must be six letters or digits, so "a1B2c" (five), "a1B2c3d"
    // (seven) and "a1B2-3" (a hyphen) are left alone.
    const Case cases[] = {
        {".clip.mp4.tovra-a1B2c3", Case::File, true, true},
        {".clip.mp4.tovra-a1B2c3", Case::File, false, false},
        {".clip.mp4.tovra-a1B2c3", Case::Link, true, false},
        {".clip.mp4.tovra-a1B2c3", Case::Folder, true, false},
        {".clip.mp4.tovra-a1B2c3", Case::OtherUser, true, false},
        {"clip.mp4", Case::File, true, false},
        {".clip.mp4.tovra-a1B2c", Case::File, true, false},
        {".clip.mp4.tovra-a1B2c3d", Case::File, true, false},
        {".clip.mp4.tovra-a1B2-3", Case::File, true, false},
        {".clip.mp4.XXXXXX", Case::File, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind) +
                     (c.old ? " old" : " fresh"));
        Folder f;
        const std::string path = f.At(c.name);
        Put(f.At("victim"), "keep me");
        switch (c.kind) {
        case Case::File:
        case Case::OtherUser:
            Put(path, "part");
            if (c.kind == Case::OtherUser) {
                // Giving a file to another user takes root's rights, so this case needs a run that
                // has them.
                ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
            }
            break;
        case Case::Link:
            ASSERT_EQ(::symlink(f.At("victim").c_str(), path.c_str()), 0);
            break;
        case Case::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            break;
        }
        if (c.old) {
            const timespec times[2] = {{::time(nullptr) - 2 * base::kStaleSeconds, 0},
                                       {::time(nullptr) - 2 * base::kStaleSeconds, 0}};
            // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the victim would get the old
            // time, and the link would be spared for being fresh rather than for being a link.
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
        EXPECT_EQ(base::SweepStaleTemporaries(f.path), c.swept ? 1 : 0);
        struct stat st {
        };
        // lstat again, so that a link counts as present whatever it leads to.
        EXPECT_EQ(::lstat(path.c_str(), &st) == 0, !c.swept);
        EXPECT_EQ(Read(f.At("victim")), "keep me");
    }
}
