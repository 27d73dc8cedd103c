// What lies under the names a clip is saved as: the MP4 and its GPX replace regular files
// together or not at all; a planted link (to a file of the user's, or dangling), a folder,
// a device or a read-only file is refused and left as it was; a clip without a fix removes
// the track a former clip left under its name; files get the mode the umask gives; a name
// that is not UTF-8 still gives a GPX that parses; a clip killed half-way leaves nothing.
#include "base/newfile.h"
#include "clip/clip.h"
#include "support/clipcard.h"
#include "support/testenv.h"

#include <QDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;

namespace
{

// Built once by SetUpTestSuite and shared by the whole suite. The tests only read its folders;
// what they write goes into their own temporary folder.
test::ClipCard* g_card = nullptr;

// 2016-12-31 15:30:00 on the camera's clock.
constexpr int64_t kDayStart = 1483198200000LL;

std::string Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
}

// Also follows links, so a victim must be written before a link to it is planted. The assertion
// leaves only this function, not the calling test, and needs the void return type.
void Put(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The three paths a test works with. Only the first two depend on the stem; the victim is the file
// a planted link points at, and it exists only if a test writes it.
struct Names {
    QString mp4, gpx, victim;
};

class ClipOutputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        // The suite's set-up runs again under --gtest_repeat; the check then keeps the card
        // already built.
        if (!g_card)
            g_card = new test::ClipCard();
    }

    // Two seconds of the first recording (with fixes), copied as recorded.
    clip::ClipRequest Request(const QString& output) const
    {
        // From 15:30:01 to 15:30:03 on the camera's clock, the same stretch the tool test below
        // gives as text. The output is passed as the file system's bytes, not as a QString.
        clip::ClipRequest r;
        r.card = kuvcard::OpenCardSeam(g_card->folder);
        r.fromMs = kDayStart + 1000;
        r.toMs = kDayStart + 3000;
        r.output = QFile::encodeName(output).toStdString();
        return r;
    }

    // Two seconds of the mixed card's last recording, which has no fix.
    clip::ClipRequest RequestWithoutFix(const QString& output) const
    {
        // Keeps the output of the plain request and changes only the card and the stretch, here
        // 15:30:14 to 15:30:16.
        clip::ClipRequest r = Request(output);
        r.card = kuvcard::OpenCardSeam(g_card->mixedFolder);
        r.fromMs = kDayStart + 14000;
        r.toMs = kDayStart + 16000;
        return r;
    }

    // Hidden shows left-over temporary files and System shows dangling links, which QDir otherwise
    // leaves out. Sorting by name lets the result be compared with a literal list.
    QStringList All() const
    {
        return QDir(out.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    Names At(const QString& stem) const
    {
        return {out.path() + "/" + stem + ".mp4", out.path() + "/" + stem + ".gpx",
                out.path() + "/victim"};
    }

    QTemporaryDir out;
};

// One planted situation and what must be there after the export. The texts are compared only when
// the export must fail, so the null pointers of a successful row are never read.
struct PlantCase {
    const char* what;
    std::function<void(const Names&)> plant;
    bool ok;
    const char* mp4;    // afterwards; nullptr: a new clip
    const char* gpx;    // afterwards; nullptr: a new track
    const char* reason; // a part of the error
};

TEST_F(ClipOutputTest, ThePairReplacesRegularFilesTogetherOrNothing)
{
    // The target comes first, as in symlink(). The system does not check that it exists, which is
    // how the dangling case is made.
    const auto link = [](const QString& to, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()),
                  0);
    };
    const PlantCase cases[] = {
        {"old files",
         [](const Names& n) {
             Put(n.mp4, "old");
             Put(n.gpx, "old track");
         },
         true, nullptr, nullptr, ""},
        {"the track's name is a folder",
         [](const Names& n) {
             // The clip itself could be replaced here, yet it must stay "old": a track that cannot
             // be written has to stop the clip too.
             Put(n.mp4, "old");
             QDir().mkpath(n.gpx);
         },
         false, "old", "<none>", "y.gpx is a folder"},
        {"the clip's name is a link to a file of the user's",
         [&](const Names& n) {
             Put(n.victim, "keep me");
             link(n.victim, n.mp4);
         },
         false, "keep me", "<none>", "y.mp4 is a symbolic link"},
        {"the track's name is a link to a file of the user's",
         [&](const Names& n) {
             Put(n.mp4, "old");
             Put(n.victim, "keep me");
             link(n.victim, n.gpx);
         },
         false, "old", "keep me", "y.gpx is a symbolic link"},
        {"the track's name is a dangling link",
         [&](const Names& n) {
             // The victim is never written, so the link dangles. An export that wrote through it
             // would create the victim, and the listing taken before would no longer match.
             Put(n.mp4, "old");
             link(n.victim, n.gpx);
         },
         false, "old", "<none>", "y.gpx is a symbolic link"},
        {"the clip is read-only",
         [](const Names& n) {
             // POSIX lets a rename replace a read-only file when its folder is writable, so the
             // file's mode alone would not stop a replacement.
             Put(n.mp4, "old");
             ::chmod(QFile::encodeName(n.mp4).constData(), 0444);
         },
         false, "old", "<none>", "y.mp4 is read-only"},
        {"the track is read-only",
         [](const Names& n) {
             Put(n.mp4, "old");
             Put(n.gpx, "old track");
             ::chmod(QFile::encodeName(n.gpx).constData(), 0444);
         },
         false, "old", "old track", "y.gpx is read-only"},
    };
    // On the test folder's file system, and as on a FAT stick (hidden temporary names).
    for (const bool fat : {false, true})
        for (const PlantCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fat ? " (FAT)" : ""));
            // A switch that outlives the call, so it is set anew for each case and put back after
            // the loops.
            base::SimulateFatForTest(fat);
            // Each case starts from an empty folder under the same path, so nothing planted by the
            // case before is left; the temporary folder object still deletes that path at the end.
            QDir(out.path()).removeRecursively();
            QDir().mkpath(out.path());
            const Names n = At("y");
            c.plant(n);
            // Taken after planting and before the export, so the comparison below shows names the
            // export added or removed.
            const QStringList before = All();
            const clip::ClipResult result = clip::ExportClip(Request(n.mp4));
            EXPECT_EQ(result.ok, c.ok) << result.error;
            if (c.ok) {
                // The old text was three bytes long, so this size shows that a new clip took its
                // place.
                EXPECT_GT(QFileInfo(n.mp4).size(), 1000);
                EXPECT_NE(Read(n.gpx).find("<gpx"), std::string::npos);
                EXPECT_EQ(All(), (QStringList{"y.gpx", "y.mp4"}));
                continue;
            }
            EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
            // Through the links, if any, reads what was there: nothing was written.
            EXPECT_EQ(Read(n.mp4), c.mp4);
            EXPECT_EQ(Read(n.gpx), c.gpx);
            EXPECT_EQ(All(), before);
        }
    // The loops use only EXPECT checks, so a failed case does not skip this line and leave the
    // simulation on for later tests.
    base::SimulateFatForTest(false);
}

TEST_F(ClipOutputTest, ANameTheTrackWouldTakeIsRefused)
{
    const Names n = At("x");
    Put(n.gpx, "old track");
    // The request without a fix matters as well: it has no track to write, and clearing away a
    // former track would delete the very file named as the output.
    for (auto request : {Request(n.gpx), RequestWithoutFix(n.gpx)}) {
        const clip::ClipResult result = clip::ExportClip(request);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("is the name the clip's GPS track takes"), std::string::npos)
            << result.error;
        EXPECT_EQ(Read(n.gpx), "old track");
    }
}

TEST_F(ClipOutputTest, ADeviceIsRefused)
{
    struct stat before {
    };
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    const clip::ClipResult result = clip::ExportClip(Request("/dev/null"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("not a regular file"), std::string::npos) << result.error;
    struct stat after {
    };
    // lstat looks at the name itself, so a link or a regular file put in the device's place would
    // show. Root could make such a replacement, as it may write to /dev.
    ASSERT_EQ(::lstat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_FALSE(QFile::exists("/dev/null.gpx"));
}

TEST_F(ClipOutputTest, AClipWithoutFixesRemovesTheFormerTrackOfItsName)
{
    const Names n = At("x");
    // The first export, with fixes, leaves the track that the second one, to the same name, has to
    // remove and report.
    ASSERT_TRUE(clip::ExportClip(Request(n.mp4)).ok);
    ASSERT_TRUE(QFile::exists(n.gpx));
    const clip::ClipResult result = clip::ExportClip(RequestWithoutFix(n.mp4));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.gpxPath, "");
    EXPECT_EQ(result.removedGpx, QFile::encodeName(n.gpx).toStdString());
    EXPECT_EQ(All(), QStringList{"x.mp4"});

    // A link in the track's place is not the former clip's: it stays, and the answer says so.
    Put(n.victim, "keep me");
    // The relative target is resolved from the link's own folder, so it means the victim written
    // just above. The export still succeeds and explains itself in a note, not an error.
    ASSERT_EQ(::symlink("victim", QFile::encodeName(n.gpx).constData()), 0);
    const clip::ClipResult linked = clip::ExportClip(RequestWithoutFix(n.mp4));
    ASSERT_TRUE(linked.ok) << linked.error;
    EXPECT_EQ(linked.removedGpx, "");
    EXPECT_NE(linked.gpxNote.find("x.gpx is not a file of this user"), std::string::npos)
        << linked.gpxNote;
    EXPECT_TRUE(QFileInfo(n.gpx).isSymLink());
    EXPECT_EQ(Read(n.victim), "keep me");
}

TEST_F(ClipOutputTest, TheFilesGetTheModeTheUmaskGives)
{
    for (const mode_t mask : {mode_t(077), mode_t(022)}) {
        SCOPED_TRACE(mask);
        const Names n = At(QStringLiteral("m%1").arg(mask));
        // The mask belongs to the whole process, so it is put back right after the export, before
        // an assertion can leave the test.
        const mode_t old = ::umask(mask);
        const clip::ClipResult result = clip::ExportClip(Request(n.mp4));
        ::umask(old);
        ASSERT_TRUE(result.ok) << result.error;
        for (const QString& file : {n.mp4, n.gpx}) {
            struct stat st {
            };
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
            // The lower nine bits are the permissions: 0666 gives 0600 under a mask of 077, and
            // 0644 under 022.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << file.toStdString();
        }
    }
}

TEST_F(ClipOutputTest, ANameThatIsNotUtf8GivesATrackThatParses)
{
    // In UTF-8, 0xE9 must be followed by continuation bytes, not a space, and 0xFF never occurs.
    // Each becomes one U+FFFD in the name expected below.
    const std::string mp4 = out.path().toStdString() + "/caf\xE9 \xFF.mp4";
    clip::ClipRequest request = Request({});
    request.output = mp4;
    const clip::ClipResult result = clip::ExportClip(request);
    ASSERT_TRUE(result.ok) << result.error;
    // Qt cannot name such a file; the C library can.
    QByteArray text;
    if (std::FILE* f = std::fopen(result.gpxPath.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, qsizetype(n));
        std::fclose(f);
    }
    ::unlink(result.gpxPath.c_str());
    ::unlink(mp4.c_str());
    // Both files are already unlinked by now, so a failure from here on does not leave names
    // behind that Qt could not delete.
    ASSERT_FALSE(text.isEmpty()) << result.gpxPath;
    QXmlStreamReader xml(text);
    QStringList names;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"name")
            names << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("caf\uFFFD \uFFFD"));
}

TEST_F(ClipOutputTest, TheCardToolKeepsTheOldClipWhenItsTrackCannotBeWritten)
{
    const Names n = At("y");
    Put(n.mp4, "old");
    QDir().mkpath(n.gpx);
    int exitCode = 0;
    QProcess tool;
    tool.start(test::ProgramDir() + "/kuvcard",
               {"clip", QString::fromStdString(g_card->folder), "--from", "20161231_153001", "--to",
                "20161231_153003", "-o", n.mp4});
    ASSERT_TRUE(tool.waitForFinished(120000));
    exitCode = tool.exitCode();
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains("y.gpx is a folder"));
    EXPECT_EQ(Read(n.mp4), "old");
    EXPECT_EQ(All(), (QStringList{"y.gpx", "y.mp4"}));

    // Without a fix the tool names the former track it removed.
    QDir(n.gpx).removeRecursively();
    // The folder gives way to a plain file, so this time the former track can be removed. The
    // clip's name still holds "old", which the run replaces.
    Put(n.gpx, "a former clip's track");
    tool.start(test::ProgramDir() + "/kuvcard",
               {"clip", QString::fromStdString(g_card->mixedFolder), "--from", "20161231_153014",
                "--to", "20161231_153016", "-o", n.mp4});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).contains(n.gpx + " removed"));
    EXPECT_EQ(All(), QStringList{"y.mp4"});
}

TEST_F(ClipOutputTest, AClipKilledHalfWayLeavesNothing)
{
    const Names n = At("k");
    Put(n.mp4, "old");
    QProcess tool;
    tool.start(test::ProgramDir() + "/kuvcard",
               {"clip", QString::fromStdString(g_card->folder), "--from", "20161231_153000", "--to",
                "20161231_153012", "--stamp", "--channels", "side", "-o", n.mp4});
    ASSERT_TRUE(tool.waitForStarted());
    // Killed once it has begun writing pictures.
    QByteArray progress;
    // Reads the three characters before the last percent sign: " 42%" gives 42. From 10 to 99
    // counts as writing; 100 does not, as the clip may then be finished.
    const auto writing = [&progress] {
        const qsizetype end = progress.lastIndexOf('%');
        const int percent = end >= 3 ? progress.mid(end - 3, 3).trimmed().toInt() : 0;
        return percent >= 10 && percent < 100;
    };
    while (!writing() && tool.state() == QProcess::Running) {
        // This waits on standard output, the default channel, while the percentages come on
        // standard error; the limit of 100 ms keeps the loop looking at them.
        tool.waitForReadyRead(100);
        progress += tool.readAllStandardError();
    }
    ASSERT_TRUE(writing()) << progress.toStdString();
    ::kill(pid_t(tool.processId()), SIGKILL);
    ASSERT_TRUE(tool.waitForFinished(60000));
    // SIGKILL cannot be caught, so the tool had no chance to tidy up. A crash exit proves that the
    // signal ended it and that it had not finished by itself.
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(All(), QStringList{"k.mp4"});
    EXPECT_EQ(Read(n.mp4), "old");
}

} // namespace
