// The library's calls on a card written by the card tool's code: the lists, the playable
// copy with its telemetry buffers, photos, container copies, the card tool's own round
// trip, refused names, the disk choice and the slotted store.
#include "kuvtestcard.h"

#include "kuv/telemetry.h"
#include "support/fakesystem.h"
#include "support/testenv.h"
#include "tools/kuvcard/importer.h"

#include <QFile>
#include <QProcess>

#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace tovra;
using namespace tovra::test;

namespace
{

// The defaults describe a file that could not be opened, and Discover returns them unchanged when
// it cannot even create its discoverer.
struct MediaInfo {
    bool opened = false;
    int video = 0;
    int audio = 0;
    double seconds = 0;
};

// What GStreamer, the viewer's media engine, makes of a file.
MediaInfo Discover(const std::string& path)
{
    // Repeated calls of gst_init do nothing after the first, so each call of Discover can make its
    // own.
    gst_init(nullptr, nullptr);
    MediaInfo out;
    GError* error = nullptr;
    // The discoverer gives up on a file after 20 seconds, so a broken copy cannot hang the test.
    GstDiscoverer* discoverer = gst_discoverer_new(20 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return out;
    }
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error);
    if (info) {
        // An info object can come back for a file that failed too, so its presence proves nothing.
        // Only the result OK counts as opened; a missing plugin or a timeout does not.
        out.opened = gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK;
        GList* video = gst_discoverer_info_get_video_streams(info);
        GList* audio = gst_discoverer_info_get_audio_streams(info);
        out.video = int(g_list_length(video));
        out.audio = int(g_list_length(audio));
        // The stream lists hold references of their own and need this call, which drops the
        // references as well as the list. It must come before the info object is released.
        gst_discoverer_stream_info_list_free(video);
        gst_discoverer_stream_info_list_free(audio);
        // GStreamer gives the duration in nanoseconds, and dividing by GST_SECOND as a double
        // keeps the fraction.
        out.seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
        g_object_unref(info);
    }
    g_clear_error(&error);
    g_free(uri);
    g_object_unref(discoverer);
    return out;
}

// The sizes are compared first, which also keeps the index into b within range. Sentences must
// match character for character.
bool SameGps(const std::vector<kuv::GpsRecord>& a, const std::vector<kuv::GpsRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].second != b[i].second || a[i].text != b[i].text)
            return false;
    return true;
}

// The tolerance applies to each axis separately. At the default of 0 the values must be equal; a
// round trip through text needs a small allowance.
bool SameGsensor(const std::vector<kuv::GsensorSample>& a, const std::vector<kuv::GsensorSample>& b,
                 float tolerance = 0)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance ||
            std::fabs(a[i].z - b[i].z) > tolerance)
            return false;
    return true;
}

// Serves two checks: that a buffer filled with a marker byte was left alone, and that a buffer was
// cleared. It is also true for an empty vector.
bool AllBytes(const std::vector<uint8_t>& v, uint8_t value)
{
    return std::all_of(v.begin(), v.end(), [&](uint8_t b) { return b == value; });
}

// The card and the recordings it was made from are shared by the whole suite, while each test gets
// its own handle and output folder. Tests must therefore leave the shared card unchanged; those
// that add recordings do so in a store of their own.
class KuvCard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        s_recordings = new std::vector<kuv::Recording>(MakeSmallRecordings());
        WriteCard(CardPath(), *s_recordings);
    }
    // Deleting the QTemporaryDir also removes the card's folder from the disk, so no handle may
    // still need it by then.
    static void TearDownTestSuite()
    {
        delete s_recordings;
        delete s_dir;
    }
    static std::string CardPath() { return s_dir->path().toStdString(); }
    // Returns a reference into the shared list, valid until the suite is torn down. An unknown
    // name throws, which GoogleTest reports as a failure of the test instead of letting it go on
    // with wrong data.
    static const kuv::Recording& Stored(const std::string& name)
    {
        for (const auto& r : *s_recordings)
            if (r.name == name)
                return r;
        throw std::runtime_error("no such test recording");
    }

    // A failed ASSERT here makes GoogleTest skip the test body, so each test can rely on an open
    // card and a set output folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_out.isValid());
        ASSERT_EQ(KUV_Open(m_h, CardPath().c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(m_h, Out().c_str()), 1);
    }
    // Ends in a slash, so a file name can be appended directly.
    std::string Out() const { return m_out.path().toStdString() + "/"; }

    static QTemporaryDir* s_dir;
    static std::vector<kuv::Recording>* s_recordings;
    KuvHandle m_h;
    QTemporaryDir m_out;
};

QTemporaryDir* KuvCard::s_dir = nullptr;
std::vector<kuv::Recording>* KuvCard::s_recordings = nullptr;

TEST_F(KuvCard, ListsBackNamesCountsAndValues)
{
    // The flags start at 9 and the slot count at 0, values that differ from the expected ones, so
    // a call that reports success without filling them in is noticed.
    uint8_t loop = 9, full = 9, damaged = 9;
    uint32_t slots = 0;
    EXPECT_EQ(KUV_Get_File_Flag(m_h, &loop, &full, &damaged, &slots), 1);
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(full, 0);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(slots, 16u);

    for (uint8_t type = 0; type <= 3; ++type) {
        std::vector<const kuv::Recording*> expected;
        for (const auto& r : *s_recordings)
            if (r.type == type)
                expected.push_back(&r);
        // The library lists each type by start time, so the expected entries are put in that order
        // before the two lists are compared place by place.
        std::sort(expected.begin(), expected.end(),
                  [](auto* a, auto* b) { return a->startTime < b->startTime; });
        const auto listed = List(m_h, type);
        ASSERT_EQ(listed.size(), expected.size()) << int(type);
        for (size_t i = 0; i < listed.size(); ++i) {
            const auto& r = *expected[i];
            EXPECT_EQ(listed[i].name, r.name);
            // The first value depends on the type: the size in bytes for a photo (type 3), the
            // length in milliseconds for a video.
            EXPECT_EQ(listed[i].value1, int32_t(type == 3 ? r.photo.size() : r.durationMs));
            EXPECT_EQ(listed[i].value2, int32_t(kuv::EntryFlagsOf(r)));
        }
    }
    // Types run from 0 to 3, and one beyond them counts as holding nothing.
    EXPECT_EQ(KUV_Get_File_Cnt(m_h, 4), 0);
    // A list call never writes more than it is asked for.
    char one[KUV_NAME_SLOT * 2];
    // The buffer has room for two names but only one is asked for, so the first byte of the second
    // slot must still be the marker. The two value arrays may be null when only names are wanted.
    std::memset(one, 'x', sizeof one);
    EXPECT_EQ(KUV_Get_File_List(m_h, 0, 1, one, nullptr, nullptr), 1);
    EXPECT_EQ(one[KUV_NAME_SLOT], 'x');
}

TEST_F(KuvCard, PlayFileIsAnAviWithItsTelemetry)
{
    for (const char* name : {"20161231_153000_N.avi", "20161231_153100_E.avi",
                             "20161231_160000_P.avi", "20170101_091500_I.avi"}) {
        SCOPED_TRACE(name);
        const kuv::Recording& r = Stored(name);
        // The 0xAA filling shows what the library writes itself. For a recording without GPS the
        // buffer must come back zeroed, not merely untouched, or a viewer would read what an
        // earlier recording left there.
        std::vector<uint8_t> gsensor(KUV_TELEMETRY_BUFFER, 0xAA), gps(KUV_TELEMETRY_BUFFER, 0xAA);
        ASSERT_EQ(KUV_Make_Play_File(m_h, name, gsensor.data(), gps.data()), 1);
        // Only the finished copy is left in the folder.
        EXPECT_EQ(FilesIn(m_out.path()), QStringList{name});

        const MediaInfo media = Discover(Out() + name);
        EXPECT_TRUE(media.opened);
        // The masked bits are the number of channels itself, so they compare directly with the
        // count of video streams.
        const int channels = int(kuv::EntryFlagsOf(r) & kuv::kEntryChannelMask);
        EXPECT_EQ(media.video, channels);
        EXPECT_EQ(media.audio, (kuv::EntryFlagsOf(r) & kuv::kEntryAudio) ? 1 : 0);
        // At 10 frames a second a frame lasts 0.1 s, so the tolerance allows one and a half
        // frames.
        EXPECT_NEAR(media.seconds, r.durationMs / 1000.0, 0.15);

        EXPECT_TRUE(SameGps(kuv::ReadGpsBuffer(gps.data()), r.gps));
        EXPECT_TRUE(SameGsensor(kuv::ReadGsensorBuffer(gsensor.data()), r.gsensor));
        if (r.gps.empty()) {
            EXPECT_TRUE(AllBytes(gps, 0));
        }
        EXPECT_EQ(KUV_Get_File_Frame_Cnt(m_h, name), int(r.durationMs / 100)); // 10 frames/s
        // The next round expects its own copy to be alone in the folder, so this one has to go
        // first.
        QFile::remove(QString::fromStdString(Out() + name));
    }
    // The invalid stretch is stored as the receiver sent it.
    const auto& gps = Stored("20161231_153000_N.avi").gps;
    // The size is asserted before the entries are indexed. The sentence with status V must still
    // be there, in its place at second 2.
    ASSERT_EQ(gps.size(), 4u);
    EXPECT_NE(gps[0].text.find(",A,"), std::string::npos);
    EXPECT_NE(gps[1].text.find(",V,"), std::string::npos);
    EXPECT_EQ(gps[1].second, 2u);
}

TEST_F(KuvCard, PhotoComesBackByteForByte)
{
    const auto& stored = Stored("20161231_153005_J.jpg").photo;
    std::vector<uint8_t> buffer(KUV_PICTURE_MAX, 0);
    uint32_t length = 0;
    ASSERT_EQ(KUV_Make_Picture_File(m_h, "20161231_153005_J.jpg", &length, buffer.data()), 1);
    // The length must match before the bytes are compared, because the buffer is far larger than
    // the photo and std::equal walks only the stored length.
    ASSERT_EQ(length, stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), buffer.begin()));
    // FF D8 is the marker that opens a JPEG file.
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xD8);
    // A photo has no playable copy, and a video no picture.
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    EXPECT_EQ(KUV_Make_Play_File(m_h, "20161231_153005_J.jpg", g.data(), p.data()), 0);
    // For a name of the wrong kind the length stays as the caller set it. This differs from a
    // photo too large for the buffer, where it is set to 0.
    length = 7;
    EXPECT_EQ(KUV_Make_Picture_File(m_h, "20161231_153000_N.avi", &length, buffer.data()), 0);
    EXPECT_EQ(length, 7u);
    // Pictures are handed over in memory only, so neither the successful call nor the refused ones
    // may leave a file.
    EXPECT_TRUE(FilesIn(m_out.path()).isEmpty());
}

TEST_F(KuvCard, ContainerCopyReadsBack)
{
    ASSERT_EQ(KUV_Make_Kuv_File(m_h, "20161231_153000_N.avi"), 1);
    ASSERT_EQ(KUV_Make_Avi_File(m_h, "20161231_153000_N.avi"), 1);
    EXPECT_EQ(FilesIn(m_out.path()),
              (QStringList{"20161231_153000_N.avi", "20161231_153000_N.kuv"}));

    KuvHandle copy;
    // KUV_Open takes a single container file as well as a card's folder, and the calls that follow
    // work on it in the same way.
    ASSERT_EQ(KUV_Open(copy, (Out() + "20161231_153000_N.kuv").c_str()), 1);
    const auto listed = List(copy, 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "20161231_153000_N.avi");
    EXPECT_EQ(KUV_Get_File_Cnt(copy, 3), 0);
    // The container lists the same length, channel, sound, GPS and G-sensor bits as the card.
    const auto onCard = List(m_h, 0);
    const auto same = std::find_if(onCard.begin(), onCard.end(), [](const ListedEntry& e) {
        return e.name == "20161231_153000_N.avi";
    });
    // The iterator is dereferenced below, so the test has to stop here if the card's entry was not
    // found.
    ASSERT_NE(same, onCard.end());
    EXPECT_EQ(listed[0].value1, same->value1);
    EXPECT_EQ(listed[0].value2, same->value2);
    EXPECT_EQ(listed[0].value2, int32_t(kuv::EntryFlagsOf(Stored("20161231_153000_N.avi"))));

    // The copy needs another folder, as its AVI has the same name as the one already written from
    // the card and both are compared at the end.
    QTemporaryDir again;
    ASSERT_EQ(KUV_Set_Pcfolder(copy, again.path().toStdString().c_str()), 1);
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    ASSERT_EQ(KUV_Make_Play_File(copy, "20161231_153000_N.avi", g.data(), p.data()), 1);
    EXPECT_TRUE(SameGps(kuv::ReadGpsBuffer(p.data()), Stored("20161231_153000_N.avi").gps));
    // The copy's AVI is the same file as the card's.
    QFile a(QString::fromStdString(Out() + "20161231_153000_N.avi"));
    QFile b(again.path() + "/20161231_153000_N.avi");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // One file came from KUV_Make_Avi_File on the card and the other from KUV_Make_Play_File on
    // the container, so this also ties the two calls to the same output.
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(KuvCard, CardToolNamesTheRecordingAFullCardGaveUp)
{
    const std::string name = "20161231_153000_N.avi";
    ASSERT_EQ(KUV_Make_Avi_File(m_h, name.c_str()), 1);
    const QString front = QString::fromStdString(Out() + name);
    QTemporaryDir card;
    const QString tool = ProgramDir() + "/kuvcard";
    const QString target = card.path() + "/slotted";
    // QProcess::execute returns the exit code, or a negative number if the program could not start
    // or crashed, so comparing with 0 covers those cases too.
    ASSERT_EQ(QProcess::execute(tool, {"format", target, "--slots", "2", "--slot-size", "8M"}), 0);
    struct Case {
        const char* name;
        const char* replaced; // the recording the card gave up, or none
    };
    // With two slots the first two recordings find free ones. The third takes the place of 120000
    // and the fourth that of 120100, now the oldest left.
    const Case cases[] = {
        {"20180101_120000_N.avi", nullptr},
        {"20180101_120100_N.avi", nullptr},
        {"20180101_120200_N.avi", "20180101_120000_N.avi replaced"},
        {"20180101_120300_N.avi", "20180101_120100_N.avi replaced"},
    };
    for (const Case& c : cases) {
        // Each recording is added by a new process, so the choice of the oldest slot has to come
        // from what is stored on the card, not from memory.
        QProcess add;
        add.start(tool, {"add", target, "--front", front, "--name", c.name});
        ASSERT_TRUE(add.waitForFinished(60000));
        EXPECT_EQ(add.exitCode(), 0) << c.name;
        const QString said = QString::fromUtf8(add.readAllStandardOutput());
        EXPECT_TRUE(said.contains(QString(c.name) + " stored")) << said.toStdString();
        if (c.replaced)
            EXPECT_TRUE(said.contains(c.replaced)) << said.toStdString();
        else
            EXPECT_FALSE(said.contains("replaced")) << said.toStdString();
    }
}

TEST_F(KuvCard, CardToolStoresWhatTheLibraryWroteOut)
{
    const std::string name = "20161231_153000_N.avi";
    ASSERT_EQ(KUV_Make_Avi_File(m_h, name.c_str()), 1);
    // Writes the telemetry next to the AVI under the same stem: the .nmea and .csv files that are
    // given to the card tool below.
    ASSERT_EQ(KUV_Make_Data_File(m_h, name.c_str()), 1);
    const std::string stem = Out() + "20161231_153000_N";
    // The rear channel goes through MP4 (length-prefixed H.264) when ffmpeg is at hand.
    std::string rear = stem + ".avi";
    // Stream 0:v:1 is the second video stream, copied without encoding it again. If ffmpeg is
    // missing or fails, the result is not 0 and the AVI itself is passed as the rear source.
    if (QProcess::execute("ffmpeg",
                          {"-v", "error", "-y", "-i", QString::fromStdString(stem + ".avi"), "-map",
                           "0:v:1", "-c", "copy", QString::fromStdString(stem + "_rear.mp4")}) == 0)
        rear = stem + "_rear.mp4";

    // The folder newcard does not exist yet and no format step comes first, so adding the
    // recording must create the store.
    QTemporaryDir card;
    const QString tool = ProgramDir() + "/kuvcard";
    const QString target = card.path() + "/newcard";
    ASSERT_EQ(QProcess::execute(
                  tool, {"add", target, "--front", QString::fromStdString(stem + ".avi"), "--rear",
                         QString::fromStdString(rear), "--gps",
                         QString::fromStdString(stem + ".nmea"), "--gsensor",
                         QString::fromStdString(stem + ".csv"), "--name", "20180101_120000_E.avi"}),
              0);
    // Larger than what the viewer's buffer takes, and not a JPEG: both refused.
    QFile big(card.path() + "/big.jpg");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The two JPEG marker bytes plus KUV_PICTURE_MAX more make a file 2 bytes over the limit. It
    // starts like a JPEG, so its size is what stands out.
    big.write(QByteArray("\xFF\xD8", 2) + QByteArray(KUV_PICTURE_MAX, 'j'));
    big.close();
    EXPECT_NE(QProcess::execute(tool, {"add", target, "--photo", big.fileName(), "--name",
                                       "20180101_120001_J.jpg"}),
              0);
    EXPECT_NE(
        QProcess::execute(tool, {"add", target, "--photo", QString::fromStdString(stem + ".csv"),
                                 "--name", "20180101_120002_J.jpg"}),
        0);
    EXPECT_NE(
        QProcess::execute(tool, {"add", target, "--front", QString::fromStdString(stem + ".avi"),
                                 "--name", "../20180101_120003_N.avi"}),
        0);
    // Verifying after the three refused calls shows that they left the store intact.
    EXPECT_EQ(QProcess::execute(tool, {"verify", target}), 0);

    KuvHandle added;
    ASSERT_EQ(KUV_Open(added, target.toStdString().c_str()), 1);
    // The name now ends in E, which puts the recording in type 1. One entry here and no photos
    // below show that nothing refused was stored.
    const auto listed = List(added, 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(KUV_Get_File_Cnt(added, 3), 0);
    const kuv::Recording& original = Stored(name);
    // The length is worked out anew from the AVI, so it may differ by a little more than one frame
    // of 100 ms.
    EXPECT_NEAR(listed[0].value1, int32_t(original.durationMs), 120);
    EXPECT_EQ(listed[0].value2, int32_t(kuv::EntryFlagsOf(original)));

    QTemporaryDir out;
    ASSERT_EQ(KUV_Set_Pcfolder(added, out.path().toStdString().c_str()), 1);
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    ASSERT_EQ(KUV_Make_Play_File(added, "20180101_120000_E.avi", g.data(), p.data()), 1);
    EXPECT_TRUE(SameGps(kuv::ReadGpsBuffer(p.data()), original.gps));
    // The samples went through the CSV as text, so they may differ in the last digits.
    EXPECT_TRUE(SameGsensor(kuv::ReadGsensorBuffer(g.data()), original.gsensor, 1e-5f));
    const MediaInfo media = Discover(out.path().toStdString() + "/20180101_120000_E.avi");
    EXPECT_TRUE(media.opened);
    EXPECT_EQ(media.video, 2);
    EXPECT_EQ(media.audio, 1);
    EXPECT_NEAR(media.seconds, original.durationMs / 1000.0, 0.15);
}

TEST_F(KuvCard, NamesThatAreNotPlainFileNamesAreRefused)
{
    // The output folder lies one level down, so a name starting with ../ would put its file in the
    // parent. Both folders are checked at the end.
    QTemporaryDir parent;
    const std::string out = parent.path().toStdString() + "/out/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    ASSERT_EQ(KUV_Set_Pcfolder(m_h, out.c_str()), 1);
    // The name with the control byte is split into two literals because a hex escape takes in
    // every hex digit after it, and 1231 would become part of it. The name of 44 characters tests
    // the length limit, and the last entry is a null pointer.
    const char* const names[] = {"",
                                 ".",
                                 "..",
                                 "../20161231_153000_N.avi",
                                 "/tmp/20161231_153000_N.avi",
                                 "..\\20161231_153000_N.avi",
                                 "20161231_153000_N.avi\n",
                                 "2016\x01"
                                 "1231_153000_N.avi",
                                 "0123456789012345678901234567890123456789.avi",
                                 "20991231_000000_N.avi", // well-formed, but not on the card
                                 nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER, 0xAA), p(KUV_TELEMETRY_BUFFER, 0xAA);
        // 16 bytes are far too few for a real picture. They are enough here because a refused name
        // must not write to the buffer at all.
        std::vector<uint8_t> picture(16, 0xAA);
        uint32_t length = 5, start = 5, duration = 5;
        EXPECT_EQ(KUV_Make_Play_File(m_h, name, g.data(), p.data()), 0);
        EXPECT_EQ(KUV_Make_Avi_File(m_h, name), 0);
        EXPECT_EQ(KUV_Make_Kuv_File(m_h, name), 0);
        EXPECT_EQ(KUV_Make_Data_File(m_h, name), 0);
        EXPECT_EQ(KUV_Make_Picture_File(m_h, name, &length, picture.data()), 0);
        EXPECT_EQ(KUV_Get_File_Frame_Cnt(m_h, name), 0);
        EXPECT_EQ(KUV_Get_File_Index_Info(m_h, name, &start, &duration), 0);
        EXPECT_TRUE(AllBytes(g, 0xAA) && AllBytes(p, 0xAA) && AllBytes(picture, 0xAA));
        // Three times 5 is 15, so the sum stays the same if none of the three outputs was written.
        EXPECT_EQ(length + start + duration, 15u);
    }
    EXPECT_TRUE(FilesIn(QString::fromStdString(out)).isEmpty());
    // FilesIn counts files and not folders, as out itself still lies in the parent.
    EXPECT_EQ(FilesIn(parent.path()), QStringList{});
}

TEST_F(KuvCard, WithoutACardEveryCallAnswersZero)
{
    // Three ways to have no card: a handle on which nothing was opened, one that was closed and
    // then failed to open another path, and a null handle. The failed open must not bring the
    // former card back.
    KuvHandle none;
    KuvHandle closed;
    ASSERT_EQ(KUV_Open(closed, CardPath().c_str()), 1);
    ASSERT_EQ(KUV_Close(closed), 1);
    ASSERT_EQ(KUV_Open(closed, "/nonexistent/card"), 0);
    for (KUV_HANDLE h : {none.h, closed.h, KUV_HANDLE(nullptr)}) {
        KUV_Set_Pcfolder(h, Out().c_str());
        uint8_t a = 7, b = 7, c = 7;
        uint32_t info = 7, first = 7, last = 7, length = 7;
        std::vector<char> names(KUV_NAME_SLOT, 'x');
        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER, 0xAA), p(KUV_TELEMETRY_BUFFER, 0xAA);
        EXPECT_EQ(KUV_Get_File_Flag(h, &a, &b, &c, &info), 0);
        // Four outputs of 7 add up to 28 if the call left them alone.
        EXPECT_EQ(a + b + c + info, 28u);
        for (uint8_t type = 0; type <= 3; ++type) {
            EXPECT_EQ(KUV_Get_File_Cnt(h, type), 0);
            EXPECT_EQ(KUV_Get_File_List(h, type, 1, names.data(), nullptr, nullptr), 0);
            EXPECT_EQ(KUV_Find_Start_Stop(h, type, &first, &last), 0);
        }
        EXPECT_EQ(names[0], 'x');
        EXPECT_EQ(KUV_Make_Play_File(h, "20161231_153000_N.avi", g.data(), p.data()), 0);
        EXPECT_EQ(KUV_Make_Avi_File(h, "20161231_153000_N.avi"), 0);
        EXPECT_EQ(KUV_Make_Picture_File(h, "20161231_153005_J.jpg", &length, p.data()), 0);
        EXPECT_EQ(KUV_Check_Kuv_Device(h), 0);
        EXPECT_EQ(KUV_Format(h), 0);
        EXPECT_TRUE(AllBytes(g, 0xAA) && AllBytes(p, 0xAA));
        EXPECT_EQ(length, 7u);
    }
    EXPECT_TRUE(FilesIn(m_out.path()).isEmpty());
}

TEST_F(KuvCard, ConfigHoldsTheFirmwareVersionAtByte100)
{
    uint8_t cfg[512] = {};
    ASSERT_EQ(KUV_Get_Config_Data(m_h, cfg, sizeof cfg), 512);
    // The version is exactly 16 characters long and is read with an explicit length, so it needs
    // no terminator in the block.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg) + 100, 16), "FW 2.00.1 170101");
    // A buffer of 8 receives 7 characters and the terminator. The call still answers 1, so a
    // caller cannot tell from the result whether the name was cut.
    char model[8];
    ASSERT_EQ(KUV_Get_Device_Name(m_h, model, sizeof model), 1);
    EXPECT_STREQ(model, "TEST CA");
    EXPECT_EQ(KUV_Check_Version(m_h), 1);
    EXPECT_EQ(KUV_Check_Kuv_Device(m_h), 1);
}

TEST_F(KuvCard, SetDeviceFindsTheCardOnItsDisk)
{
    FakeSystem system;
    system.AddSystemDiskAndTwoReaders(); // sdc stays a disk with nothing mounted
    // Mounts the fake partition 8:17 at the real folder of the test card, so that a disk number
    // found in the fake tables leads to files that can be read.
    system.Mount("8:17", QString::fromStdString(CardPath()));
    const FakeSystem::ProcessTables tables(system);
    const int disk = tovra::base::DiskNumberOfRoot(CardPath(), system.Tables());
    // 0 would mean the system's disk, which KUV_Set_Device refuses, and -1 that no disk was found.
    ASSERT_GT(disk, 0);

    KuvHandle h;
    // The reset value is the character '0', which is 48, while system0 is the number 0. The first
    // lets go of the card and succeeds; the second names the system's disk and is refused.
    uint8_t reset = '0', number = uint8_t(disk), system0 = 0, empty = uint8_t(disk + 1);
    EXPECT_EQ(KUV_Set_Device(h, &reset), 1);
    EXPECT_EQ(KUV_Set_Device(h, &number), 1);
    uint8_t a, b, c;
    EXPECT_EQ(KUV_Get_File_Flag(h, &a, &b, &c, nullptr), 1);
    EXPECT_EQ(KUV_Get_File_Cnt(h, 0), 2);
    EXPECT_EQ(KUV_Set_Device(h, &reset), 1);
    EXPECT_EQ(KUV_Get_File_Cnt(h, 0), 0);
    EXPECT_EQ(KUV_Set_Device(h, &system0), 0);
    EXPECT_EQ(KUV_Set_Device(h, &empty), 0);
    // Neither refused disk may leave a card open, so the count is still 0 after the reset.
    EXPECT_EQ(KUV_Get_File_Cnt(h, 0), 0);
    EXPECT_EQ(KUV_Set_Device(h, nullptr), 0);
}

TEST_F(KuvCard, SlottedStoreReusesTheOldestSlot)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(kuv::CreateSlottedStore(folder, 3, 1u << 20), "");
    // The file is not opened here, so size() asks the file system each time and the later check
    // sees the current size.
    QFile store(QString::fromStdString(folder + "/" + kuv::kStoreFileName));
    const qint64 reserved = store.size();
    // Three slots of 1 MiB make 3145728 bytes; the store may be larger, as it holds more than the
    // slots.
    EXPECT_GE(reserved, 3 << 20); // the slots are reserved up front

    std::vector<std::string> order;
    for (auto r : *s_recordings) {
        // Starts with a text that no recording has, so the call must set it each time. With three
        // slots, the fourth recording replaces the first (order[3 - 3]) and the fifth the second.
        std::string replaced = "unset";
        ASSERT_EQ(kuv::AddRecording(folder, r, &replaced), "");
        // Once the card is full, each recording names the oldest one it gave up.
        EXPECT_EQ(replaced, order.size() >= 3 ? order[order.size() - 3] : "") << r.name;
        order.push_back(r.name);
    }
    // Without a fourth recording no slot would be reused, and the checks below would prove
    // nothing.
    ASSERT_GT(order.size(), 3u);
    EXPECT_EQ(store.size(), reserved);
    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, folder.c_str()), 1);
    uint8_t loop = 0, full = 0, damaged = 9;
    EXPECT_EQ(KUV_Get_File_Flag(h, &loop, &full, &damaged, nullptr), 1);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(damaged, 0);
    std::vector<std::string> listed;
    for (uint8_t type = 0; type <= 3; ++type)
        for (const auto& e : List(h, type))
            listed.push_back(e.name);
    // The list comes grouped by type while order follows the writing, so both are sorted before
    // they are compared.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> newest(order.end() - 3, order.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(listed, newest);

    // A recording larger than a slot is refused and changes nothing.
    kuv::Recording big = Stored("20161231_153005_J.jpg");
    big.name = "20200101_000000_J.jpg";
    // 2 MiB cannot fit a slot of 1 MiB. The new name rules out a refusal because the name is
    // already taken.
    big.photo.resize(2u << 20, 0);
    EXPECT_NE(kuv::AddRecording(folder, big), "");
    // A new handle reads the store as it is after the refused call, and the counts over the four
    // types must still add up to the three slots.
    KuvHandle again;
    ASSERT_EQ(KUV_Open(again, folder.c_str()), 1);
    EXPECT_EQ(KUV_Get_File_Cnt(again, 3) + KUV_Get_File_Cnt(again, 0) + KUV_Get_File_Cnt(again, 1) +
                  KUV_Get_File_Cnt(again, 2),
              3);
}

TEST_F(KuvCard, OversizedPhotoAnswersLengthZero)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // This store has no fixed slot size, so it accepts a photo that the reading call then has to
    // turn down.
    ASSERT_EQ(kuv::CreateUnpaddedStore(folder, 4), "");
    kuv::Recording big = Stored("20161231_153005_J.jpg");
    // One byte over the limit is the smallest size that must be refused.
    big.photo.resize(KUV_PICTURE_MAX + 1, 0x55);
    ASSERT_EQ(kuv::AddRecording(folder, big), "");
    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, folder.c_str()), 1);
    // The 64 spare bytes let a write past KUV_PICTURE_MAX land inside the vector, where the check
    // for the marker byte finds it.
    std::vector<uint8_t> buffer(KUV_PICTURE_MAX + 64, 0xAA);
    uint32_t length = 9;
    EXPECT_EQ(KUV_Make_Picture_File(h, big.name.c_str(), &length, buffer.data()), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(AllBytes(buffer, 0xAA));
}

} // namespace
