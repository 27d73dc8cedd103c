// Links planted under every name the viewer writes: the photo it extracts into its working
// folder, the report and its pictures, a saved photo, GPX and KML tracks, evidence stills
// and the settings file. A link to a file of the user's and a dangling link: the file the
// link leads to is never written (nor made), the link is neither followed nor deleted, and
// the write is refused, or, for a still, goes to the next free name.
#include "export/conversion.h"
#include "export/evidencestill.h"
#include "export/gpsexport.h"
#include "export/report.h"
#include "export/snapshot.h"
#include "playback/orientation.h"
#include "playback/tilefile.h"
#include "support/playerfixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace tovra
{
namespace
{

// The report and its two pictures are named from this stamp, so the rows below build their names
// from it to match what ReportPath and SnapshotPath answer.
const QString kStamp = QStringLiteral("20161231_153230123");

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A failed ASSERT returns from this helper only; the calling test goes on. The file is closed when
// f goes out of scope, so the bytes are written out before the link is planted.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::vector<RecordingTrack> OneTrack()
{
    RecordingTrack t;
    t.name = QStringLiteral("20161231_153000_N.avi");
    t.start = QDateTime(QDate(2016, 12, 31), QTime(15, 30), Qt::UTC);
    TrackPoint p;
    p.utc = t.start;
    p.latitude = 37.5;
    p.longitude = 127.0;
    t.points.push_back(p);
    return {t};
}

// The still test looks for this 32x24 size when it reads its PNG back.
QImage Picture()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return picture;
}

// The link is planted at name, so write must aim at that same name: a write that landed elsewhere
// would succeed and break the check for an empty answer.
struct Writer {
    const char* what;
    QString name; // the name written in the folder
    // Writes into the folder (ending in '/'); answers the path written, empty when refused.
    std::function<QString(const QString& folder)> write;
};

class PlantedLinks : public ::testing::Test
{
protected:
    // One window serves the whole suite and is deleted at its end, while the process is still
    // running, not by a static destructor.
    static void SetUpTestSuite() { s_window = new test::PlayerWindow(); }
    static void TearDownTestSuite()
    {
        delete s_window;
        s_window = nullptr;
    }
    static test::PlayerWindow* s_window;
};
test::PlayerWindow* PlantedLinks::s_window = nullptr;

// The same writers run twice: first in folders where a link holds their name, then in empty
// folders. Without the second round a writer that refuses everything would pass.
TEST_F(PlantedLinks, UnderEveryNameTheViewerWritesNothingIsWrittenThroughOrDeleted)
{
    // The photo library hands out a small JPEG.
    QTemporaryDir program, root;
    ASSERT_TRUE(QFile::copy(test::TestBinaryDir() + "/libfakepicture.so",
                            program.path() + "/libKUVLib.so"));
    const QString jpeg = root.path() + "/source.jpg";
    ASSERT_TRUE(Picture().save(jpeg, "JPEG"));
    qputenv("FAKE_PICTURE_JPEG", QFile::encodeName(jpeg));
    KuvBinding kuv;
    ASSERT_TRUE(kuv.Load(program.path().toStdString()));
    // Two video streams, because the second picture needs channel 1, which a clip with one stream
    // can't give.
    ASSERT_TRUE(s_window->OpenAndCue(test::MakeClip({2, test::ClipAudio::Pcm, 2.0})));
    MediaPlayer& player = *s_window->player;

    // The rows capture kuv and player by reference, so both must outlive the table.
    const Writer writers[] = {
        {"the photo extracted into the working folder", "good_photo.jpg",
         [&](const QString& folder) {
             // The answer of ExtractPhoto is not looked at, as it can be 1 when no photo follows;
             // the load decides. The photo's file is gone after a good load, so a path ending in
             // "shown" reports success and tells the mode check to skip the row.
             QImage photo;
             ExtractPhoto(kuv, folder, "good_photo.jpg");
             return LoadPhotoAndDelete(folder, "good_photo.jpg", photo) ? folder + "shown"
                                                                        : QString();
         }},
        {"the report", kStamp + ".html",
         [](const QString& folder) {
             return WriteReport(folder, kStamp, ReportValues{}) ? ReportPath(folder, kStamp)
                                                                : QString();
         }},
        {"the report's first picture", kStamp + "_A.bmp",
         [&](const QString& folder) {
             const QString path = SnapshotPath(folder, kStamp, 0);
             return SaveChannelSnapshot(player, 0, path) ? path : QString();
         }},
        {"the report's second picture", kStamp + "_B.bmp",
         [&](const QString& folder) {
             const QString path = SnapshotPath(folder, kStamp, 1);
             return SaveChannelSnapshot(player, 1, path) ? path : QString();
         }},
        {"a saved photo", "20161231_153230_J.jpg",
         [](const QString& folder) {
             const QString path = folder + "20161231_153230_J.jpg";
             // 4 is the length of "jpeg"; the bytes need not be a picture, since only the writing
             // is tested.
             return WriteFileWhole(path, "jpeg", 4) ? path : QString();
         }},
        {"a GPX track", "route.gpx",
         [](const QString& folder) {
             const QString path = folder + "route.gpx";
             return SaveFileAtomically(path, WriteTrackFile(TrackFormat::Gpx, OneTrack(), "r"))
                        ? path
                        : QString();
         }},
        {"a KML track", "route.kml",
         [](const QString& folder) {
             const QString path = folder + "route.kml";
             return SaveFileAtomically(path, WriteTrackFile(TrackFormat::Kml, OneTrack(), "r"))
                        ? path
                        : QString();
         }},
        {"the orientation settings", "mirror.ini",
         [](const QString& folder) {
             return SaveOrientation(SettingsFilePath(folder), OrientationSettings{1, 1})
                        ? SettingsFilePath(folder)
                        : QString();
         }},
        {"the map's tile file setting", "mirror.ini",
         [](const QString& folder) {
             return WriteTileFileSetting(folder + "mirror.ini", "/maps/seoul.mbtiles")
                        ? folder + "mirror.ini"
                        : QString();
         }},
    };
    for (const bool dangling : {false, true}) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.what) + (dangling ? ", dangling link" : ", link"));
            QTemporaryDir dir;
            // The writers get a folder of their own, with the victim outside it, so that the
            // listing below should hold the link and nothing else.
            const QString folder = dir.path() + "/out/";
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString victim = dir.path() + "/victim";
            if (!dangling)
                Put(victim, "keep me");
            // The target comes first, the link's name second. The link is made even if the target
            // doesn't exist, which gives the dangling case.
            ASSERT_TRUE(QFile::link(victim, folder + w.name));

            EXPECT_EQ(w.write(folder), QString());
            EXPECT_TRUE(QFileInfo(folder + w.name).isSymLink());
            EXPECT_EQ(Read(victim), dangling ? QByteArray("<none>") : QByteArray("keep me"));
            // QDir::System is needed because Qt lists a dangling link only with it. Hidden also
            // brings up temporary files whose names start with a dot, so a refused write that
            // leaves one behind fails here.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot),
                      QStringList{w.name});
        }
    }
    // Without the links every one of them writes, with the mode the umask gives.
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        // The umask belongs to the whole process, so it is put back before any check can leave the
        // test. With 077 a file asked for as 0666 ends up 0600; a wider mode set after creation
        // would show.
        const mode_t old = ::umask(077);
        const QString written = w.write(folder);
        ::umask(old);
        EXPECT_FALSE(written.isEmpty());
        if (written.endsWith("shown"))
            continue; // shown and deleted again
        // The word struct is required: the function stat hides the type of the same name.
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(PlantedLinksStill, TakeTheirNameAndTheStillGoesToTheNextFreeOne)
{
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link");
        QTemporaryDir dir;
        const QString folder = dir.path() + "/stills";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString victim = dir.path() + "/victim.png";
        if (!dangling)
            Put(victim, "keep me");
        ASSERT_TRUE(QFile::link(victim, folder + "/still_A.png"));
        // QFile::exists follows links and answers false for a dangling one, so a test for a free
        // name that relied on it alone would take still_A.png. The expected still_A_2.png shows
        // that the link itself counts as taken, whether its target exists or not.
        EXPECT_EQ(SaveStillPng(Picture(), folder, "still_A"), folder + "/still_A_2.png");
        EXPECT_TRUE(QFileInfo(folder + "/still_A.png").isSymLink());
        EXPECT_EQ(Read(victim), dangling ? QByteArray("<none>") : QByteArray("keep me"));
        EXPECT_EQ(QImage(folder + "/still_A_2.png").size(), QSize(32, 24));
    }
}

TEST(SettingsFile, AChangeKeepsTheOtherSettingsAndWritesNoLinkTarget)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/mirror.ini";
    ASSERT_TRUE(WriteTileFileSetting(path, "/maps/seoul.mbtiles"));
    // Both settings live in the same file, so this second write has to carry over the tile path
    // stored just before; the reads below check both.
    ASSERT_TRUE(SaveOrientation(path, OrientationSettings{1, 0}));
    EXPECT_EQ(ReadTileFileSetting(path), "/maps/seoul.mbtiles");
    EXPECT_EQ(LoadOrientation(path).m_Mirror_state, 1);
    EXPECT_EQ(LoadOrientation(path).m_Flip_state, 0);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    // A single entry means that neither write left a temporary file beside the settings.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"mirror.ini"});
}

} // namespace
} // namespace tovra
