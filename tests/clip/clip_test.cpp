// The clip engine on a card of numbered pictures: a stretch across three recordings with a
// gap, as recorded and stamped, read back with ffprobe, ffmpeg and gpsbabel; the four
// layouts; and the failures that must leave no file behind.
#include "clipfixture.h"

#include "clip/clip.h"
#include "clip/cliplayout.h"
#include "clip/clipplan.h"
#include "support/clipcard.h"
#include "support/testenv.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;
using namespace tovra::cliptest;

namespace
{

// The tolerance is how far the clip's end may lie from the marked length: a whole key frame
// interval as recorded, since the cut falls on key frames, and one picture when stamped.
struct FormCase {
    const char* name;
    bool stamp;
    double lengthTolerance;
};

class ClipFormTest : public ClipTest, public ::testing::WithParamInterface<FormCase>
{
};

// Runs once for each form. It checks the progress reports, the packets' times, the pictures at
// both ends, the metadata and the track, and derives the later expectations from the first and
// last picture numbers it finds.
TEST_P(ClipFormTest, ThreeRecordingsWithAGapMakeOneSteadyClip)
{
    const FormCase& c = GetParam();
    auto request = Request("clip.mp4");
    request.stamp = c.stamp;
    std::vector<double> progress;
    request.progress = [&](double share) { progress.push_back(share); };
    const clip::ClipResult result = clip::ExportClip(request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.recordings.size(), 3u);
    EXPECT_FALSE(progress.empty());
    // The share may repeat but must not go back, and the last report must be a full 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(Files(), QStringList({"clip.gpx", "clip.mp4"}));

    // ffprobe reads it: H.264 and AAC, the marked length.
    const auto streams = Probe(request.output, "stream=codec_name,width,height");
    EXPECT_EQ(streams.at("codec_name"), "h264");
    EXPECT_EQ(streams.at("width"), "320");
    EXPECT_EQ(streams.at("height"), "240");
    const auto packets = Packets(request.output);
    double videoEnd = 0, soundEnd = 0;
    std::vector<double> pictures;
    std::map<int, double> lastDts;
    for (const Packet& p : packets) {
        // Decoding times must rise strictly within each stream; the two streams are interleaved,
        // so each has its own last value. The count keeps a stream's first packet from being
        // compared with an inserted zero.
        if (lastDts.count(p.stream)) {
            EXPECT_GT(p.dts, lastDts[p.stream]) << "stream " << p.stream << " at " << p.dts;
        }
        lastDts[p.stream] = p.dts;
        // A picture's length is not always stored with it: a tenth of a second.
        const double length = p.duration > 0 ? p.duration : (p.stream == 0 ? kFrame : 0);
        (p.stream == 0 ? videoEnd : soundEnd) =
            std::max(p.stream == 0 ? videoEnd : soundEnd, p.pts + length);
        // Packets come in decoding order, so the presentation times are gathered here and sorted
        // before the gaps between them are measured.
        if (p.stream == 0)
            pictures.push_back(p.pts);
    }
    EXPECT_NEAR(videoEnd, kLength, c.lengthTolerance);
    // No jump at the joins: the pictures follow each other a frame apart.
    std::sort(pictures.begin(), pictures.end());
    // Has to stop the test, as front() on an empty vector is undefined.
    ASSERT_FALSE(pictures.empty());
    EXPECT_NEAR(pictures.front(), 0.0, 1e-3);
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_NEAR(pictures[i] - pictures[i - 1], kFrame, 0.01) << "at " << pictures[i];
    // The sound ends with the pictures.
    EXPECT_NEAR(soundEnd, videoEnd, kFrame);

    // The first and the last pictures are the marked ones, picture 10 of the first recording
    // and picture 19 of the third; as recorded, the key frames at or before them and after
    // them (a key frame at least every ten pictures).
    const int first = PictureAt(request.output, false, out.path());
    const int last = PictureAt(request.output, true, out.path());
    if (c.stamp) {
        // At ten pictures a second, a stretch that starts at 15:30:01 starts with picture 10. The
        // stamped form cuts exactly there; the recorded form may start earlier and end later.
        EXPECT_EQ(first, 10);
        EXPECT_EQ(last, 19);
    } else {
        EXPECT_TRUE(first <= 10 && first > 0) << first;
        EXPECT_TRUE(last >= 19 && last < 29) << last;
    }
    // Each extra picture adds a tenth of a second. A clip that starts at picture 5 and ends at
    // picture 24 has five more at both ends, so it must be exactly one second longer than marked.
    EXPECT_NEAR(videoEnd, kLength + (10 - first + last - 19) * kFrame, 1e-3);

    // The time and the position of the first picture: the fix shown then is the one of its
    // second (the records are stamped from second 1, which stands in for second 0).
    const auto tags = Probe(request.output, "format_tags");
    // The camera's clock less nine hours, moved to the picture found: picture 10 gives
    // 06:30:01.000000 and picture 7 would give 06:30:00.700000.
    EXPECT_EQ(tags.at("TAG:creation_time"),
              QString("2016-12-31T06:30:0%1.%2").arg(first / 10).arg(first % 10) + "00000Z");
    // The list starts with the record of second 1. Picture 10 gives index 0, and an earlier
    // picture, in second 0, is raised to second 1 and gives index 0 as well.
    const auto fix =
        clip::ParseRmc(g_card->recordings[0].gps[size_t(std::max(first / 10, 1) - 1)].text);
    ASSERT_TRUE(fix && fix->valid);
    EXPECT_EQ(tags.at("TAG:com.apple.quicktime.location.ISO6709").toStdString(),
              clip::Iso6709(fix->latitude, fix->longitude));
    EXPECT_TRUE(tags.count("TAG:location"));

    // The GPX holds the fixes of seconds 1-3, 1-3 and 1 of the three recordings.
    ASSERT_EQ(result.gpxPath, clip::GpxPathOf(request.output));
    QFile gpx(QString::fromStdString(result.gpxPath));
    ASSERT_TRUE(gpx.open(QIODevice::ReadOnly));
    const QByteArray text = gpx.readAll();
    // Three, three and one fixes make seven points, and each recording has its own segment, so no
    // line is drawn across the gap.
    EXPECT_EQ(text.count("<trkpt "), 7);
    EXPECT_EQ(text.count("<trkseg>"), 3);
    EXPECT_TRUE(text.contains("<time>2016-12-31T06:30:02Z</time>"));  // 15:30:01 + 1 s
    EXPECT_TRUE(text.contains("<time>2016-12-31T06:30:11Z</time>"));  // the third's second 1
    EXPECT_FALSE(text.contains("<time>2016-12-31T06:30:12Z</time>")); // past the end
    const QByteArray csv =
        test::RunTool("gpsbabel", {"-i", "gpx", "-f", QString::fromStdString(result.gpxPath), "-o",
                                   "csv", "-F", "-"});
    // One line for each point. Trimming drops the last line break, which would otherwise count as
    // an eighth, empty line.
    EXPECT_EQ(csv.trimmed().split('\n').size(), 7);
}

// The lambda turns each row's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, ClipFormTest,
                         ::testing::Values(FormCase{"AsRecorded", false, kGop},
                                           FormCase{"Stamped", true, kFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size is that of the finished picture, not of a recording.
struct LayoutCase {
    const char* name;
    clip::Channels channels;
    bool stamp;
    int width, height;
};

class ClipLayoutTest : public ClipTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(ClipLayoutTest, HasTheLayoutsSize)
{
    const LayoutCase& c = GetParam();
    auto request = Request("layout.mp4");
    request.toMs = kFrom + 1000;
    request.channels = c.channels;
    request.stamp = c.stamp;
    // Without sound, each packet in the file is a picture, so the count of packets below is a
    // count of pictures.
    request.sound = false;
    const clip::ClipResult result = clip::ExportClip(request);
    ASSERT_TRUE(result.ok) << result.error;
    const auto streams = Probe(request.output, "stream=codec_name,width,height");
    EXPECT_EQ(streams.at("width").toInt(), c.width);
    EXPECT_EQ(streams.at("height").toInt(), c.height);
    EXPECT_EQ(streams.count("codec_name"), 1u);
    // One second of pictures and no sound; as recorded, from key frame to key frame.
    const size_t packets = Packets(request.output).size();
    // Stamped, one second is exactly ten pictures. As recorded, up to nine may come before the
    // start and nine after the end with a key frame at least every ten pictures, so the count
    // stays under 30.
    if (c.stamp)
        EXPECT_EQ(packets, 10u);
    else
        EXPECT_TRUE(packets >= 10u && packets < 30u) << packets;
}

// Side by side is 640 wide because it holds two pictures of 320x240, although the rear camera
// records 160x120. The corner layout keeps the front picture's size. Both two-camera layouts
// appear only stamped, as the recorded form refuses them.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ClipLayoutTest,
    ::testing::Values(LayoutCase{"FrontAsRecorded", clip::Channels::Front, false, 320, 240},
                      LayoutCase{"RearAsRecorded", clip::Channels::Rear, false, 160, 120},
                      LayoutCase{"Front", clip::Channels::Front, true, 320, 240},
                      LayoutCase{"Rear", clip::Channels::Rear, true, 160, 120},
                      LayoutCase{"Side", clip::Channels::Side, true, 640, 240},
                      LayoutCase{"Pip", clip::Channels::Pip, true, 320, 240}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the clip's first picture and reads the number drawn in each camera's part. Both must be
// 10, which shows that the two channels are cut at the same moment.
TEST_F(ClipTest, ARearPictureInTheCornerShowsTheRearChannel)
{
    auto request = Request("pip.mp4");
    request.channels = clip::Channels::Pip;
    request.stamp = true;
    request.toMs = kFrom + 500;
    ASSERT_TRUE(clip::ExportClip(request).ok);
    test::RunTool("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(request.output),
                             "-frames:v", "1", out.path() + "/pip.png"});
    const QImage picture(out.path() + "/pip.png");
    ASSERT_FALSE(picture.isNull());
    // The rear picture: 106x80 at 6 pixels from the top and right edges.
    EXPECT_EQ(test::PictureNumber(picture.copy(320 - 6 - 106, 6, 106, 80), true), 10);
    // The corner picture covers rows 6 to 85, so this strip of rows 100 to 199 shows the front
    // channel alone.
    EXPECT_EQ(test::PictureNumber(picture.copy(0, 100, 320, 100), false), 10);
}

// A case either cancels itself from its progress callback or asks for something the export refuses
// at once; the message is matched as a part of the error.
struct FailureCase {
    const char* name;
    bool stamp;
    clip::Channels channels;
    bool cancelHalfway;
    const char* message;
    clip::ClipFault fault;
};

class ClipFailureTest : public ClipTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ClipFailureTest, LeavesNoFileAndSaysWhy)
{
    const FailureCase& c = GetParam();
    auto request = Request("failed.mp4");
    request.stamp = c.stamp;
    request.channels = c.channels;
    // The request keeps only a pointer to the flag, so the flag must live until the export has
    // returned. It is atomic because the flag may also be set from another thread, as the worker
    // test does.
    std::atomic<bool> cancel{false};
    request.cancel = &cancel;
    // Waits until more than 0.4 of the work is reported, so the cancel arrives with part of the
    // clip made and there is something to clear away.
    request.progress = [&](double share) {
        if (c.cancelHalfway && share > 0.4)
            cancel = true;
    };
    const clip::ClipResult result = clip::ExportClip(request);
    EXPECT_FALSE(result.ok);
    // Must be false for a plain refusal too, so a caller can tell a user's cancel from an error.
    EXPECT_EQ(result.cancelled, c.cancelHalfway);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(Files(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClipFailureTest,
    ::testing::Values(FailureCase{"CancelledAsRecorded", false, clip::Channels::Front, true,
                                  "cancelled", clip::ClipFault::Cancelled},
                      FailureCase{"CancelledStamped", true, clip::Channels::Side, true, "cancelled",
                                  clip::ClipFault::Cancelled},
                      FailureCase{"SideAsRecorded", false, clip::Channels::Side, false,
                                  "need the stamped form", clip::ClipFault::BothCamerasNeedStamp}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipTest, PicturesOfAnotherSizeAreScaledWhenStampedAndRefusedAsRecorded)
{
    for (const bool stamp : {false, true}) {
        auto request = Request("mixed.mp4");
        request.card = kuvcard::OpenCardSeam(g_card->mixedFolder);
        // From 15:30:13 to 15:30:16, so the stretch runs from one recording into the one that
        // starts at 15:30:14 and has the smaller pictures.
        request.fromMs = kDayStart + 13000;
        request.toMs = kDayStart + 16000;
        request.stamp = stamp;
        const clip::ClipResult result = clip::ExportClip(request);
        if (!stamp) {
            EXPECT_FALSE(result.ok);
            // The error names the recording that does not fit and both sizes; the fault and the
            // recording's name are given apart from the text as well.
            EXPECT_NE(result.error.find("20161231_153014_N.avi has pictures of 160x120, not "
                                        "320x240"),
                      std::string::npos)
                << result.error;
            EXPECT_EQ(result.fault, clip::ClipFault::OtherPictureSize);
            EXPECT_EQ(result.faultRecording, "20161231_153014_N.avi");
            EXPECT_EQ(Files(), QStringList());
            continue;
        }
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.durationMs, 3000);
        const auto streams = Probe(request.output, "stream=width,height");
        // The first recording sets the size, and the later, smaller pictures are scaled up to it.
        EXPECT_EQ(streams.at("width"), "320");
        EXPECT_EQ(streams.at("height"), "240");
        // Picture 30 is three seconds into its recording. The last recording gives the two seconds
        // from 15:30:14 to 15:30:16, which are pictures 0 to 19.
        EXPECT_EQ(PictureAt(request.output, false, out.path()), 30);
        EXPECT_EQ(PictureAt(request.output, true, out.path()), 19);
    }
}

TEST_F(ClipTest, AnExportOnAWorkerStopsWhenAnotherThreadCancels)
{
    // The window's way: the export runs on a worker, the cancel button sets the flag.
    auto request = Request("worker.mp4");
    request.stamp = true;
    request.channels = clip::Channels::Side;
    std::atomic<bool> cancel{false}, started{false};
    request.cancel = &cancel;
    request.progress = [&](double) { started = true; };
    clip::ClipResult result;
    std::thread worker([&] { result = clip::ExportClip(request); });
    // Waits for the first progress report, so the cancel reaches an export that is already at work
    // and not one that has yet to start.
    while (!started && !cancel)
        std::this_thread::yield();
    cancel = true;
    // The result is written by the worker without a lock; it may be read only after the join.
    worker.join();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(Files(), QStringList());
}

// The metadata's creation time is true UTC: the camera's offset comes from the recordings'
// own fixes (this card's camera runs on UTC+9), whatever zone the caller's desktop is in; an
// offset the user set goes over them.
TEST_F(ClipTest, TheCreationTimeIsTrueUtc)
{
    // The first three rows differ only in an offset that is not marked as set, and must give the
    // same time: 15:30:01 less the camera's nine hours. In the last the user's UTC-5 counts, and
    // 15:30:01 plus five hours is 20:30:01.
    const struct {
        const char* what;
        int offset;
        bool set;
        const char* creation;
    } cases[] = {
        {"a desktop on UTC", 0, false, "2016-12-31T06:30:01.000000Z"},
        {"a desktop in Los Angeles", -480, false, "2016-12-31T06:30:01.000000Z"},
        {"a desktop in Seoul", 540, false, "2016-12-31T06:30:01.000000Z"},
        {"the user's offset of UTC-5", -300, true, "2016-12-31T20:30:01.000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clip::ClipRequest request = Request("utc.mp4");
        request.fromMs = *clip::ParseMoment("20161231_153001");
        request.toMs = request.fromMs + 2000;
        // The stamped form starts exactly at the marked moment. As recorded, the clip could start
        // at an earlier key frame and the expected time would shift with it.
        request.stamp = true;
        request.sound = false;
        request.cameraUtcOffsetMinutes = c.offset;
        request.cameraUtcOffsetSet = c.set;
        const clip::ClipResult result = clip::ExportClip(request);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(Probe(request.output, "format_tags").at("TAG:creation_time"), c.creation);
        // The track beside it carries the fixes' own UTC.
        QFile gpx(QString::fromStdString(result.gpxPath));
        ASSERT_TRUE(gpx.open(QIODevice::ReadOnly));
        // Holds for the row with the user's offset too: that offset moves the creation time but
        // not the times of the fixes.
        EXPECT_TRUE(gpx.readAll().contains("<time>2016-12-31T06:30:0"));
    }
}

TEST_F(ClipTest, AStretchWithoutRecordingsIsRefused)
{
    auto request = Request("empty.mp4");
    // From 8.5 to 10 seconds after the start. The third recording begins at second 10, just where
    // the stretch ends, so touching the end does not count as lying in it.
    request.fromMs = kDayStart + 4000 + 4000 + 500; // inside the gap
    request.toMs = kDayStart + 10000;
    const clip::ClipResult result = clip::ExportClip(request);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("no recording lies between"), std::string::npos) << result.error;
    EXPECT_EQ(result.fault, clip::ClipFault::NoRecording);
    EXPECT_EQ(Files(), QStringList());
}

// A recording whose listed length was forged to a day (checksums right) is refused when it
// is read; it takes no time from the recordings after it, and no form of clip fills the day.
TEST_F(ClipTest, AForgedLengthTakesNoTimeFromTheRecordingsAfterIt)
{
    QTemporaryDir forgedDir;
    const std::string folder = forgedDir.path().toStdString();
    ASSERT_EQ(kuv::CreateUnpaddedStore(folder, 8), "");
    // A copy, as the card is shared with the other tests and the length is changed next.
    auto recordings = g_card->recordings;
    // 86,400,000 ms, the 86400.000 s the error below quotes. Taken at its word, this length would
    // cover the whole stretch and leave no time to the other two recordings.
    recordings[0].durationMs = 24 * 3600 * 1000;
    for (auto& r : recordings)
        ASSERT_EQ(kuv::AddRecording(folder, r), "");
    const auto forged = kuv::Card::Open(folder);
    ASSERT_TRUE(forged);
    ASSERT_EQ(forged->Entries().size(), 3u);

    const auto forgedSeam = kuvcard::SeamOfCard(forged);
    // Tells the planner whether a recording can really be opened; a null packet source means that
    // it was refused.
    const auto readable = [&](const ListedRecording& e) {
        return forgedSeam->Open(e).packets != nullptr;
    };
    std::string error;
    const auto pieces = clip::PlanPieces(*forgedSeam, kFrom, kTo, error, readable);
    ASSERT_EQ(pieces.size(), 3u) << error;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(pieces[i].recording.name, test::kClipNames[i]);

    for (const bool stamp : {false, true}) {
        SCOPED_TRACE(stamp ? "stamped" : "as recorded");
        auto request = Request(stamp ? "stamped.mp4" : "recorded.mp4");
        request.card = forgedSeam;
        request.stamp = stamp;
        const clip::ClipResult result = clip::ExportClip(request);
        // Either outcome is accepted: a clip no longer than the marked stretch, or an error that
        // names the forged recording and the length that disagrees.
        if (result.ok) {
            EXPECT_LE(result.durationMs, kTo - kFrom);
        } else {
            EXPECT_NE(result.error.find(std::string(test::kClipNames[0]) +
                                        " cannot be read: the length of 86400.000 s disagrees"),
                      std::string::npos)
                << result.error;
        }
    }
}

TEST_F(ClipTest, AFullDiskLeavesNoFile)
{
    QTemporaryDir mountPoint;
    // Mounting needs privileges, so the test is skipped where they are missing. The 64 KB must be
    // too little for the clip in both forms.
    if (::mount("tmpfs", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here";
    for (const bool stamp : {false, true}) {
        auto request = Request("full.mp4");
        request.output = mountPoint.path().toStdString() + "/full.mp4";
        request.stamp = stamp;
        const clip::ClipResult result = clip::ExportClip(request);
        // Only EXPECT checks are used in this loop, so the disk is unmounted even after a failure,
        // before the temporary folder is deleted.
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("the disk is full"), std::string::npos) << result.error;
        EXPECT_EQ(result.fault, clip::ClipFault::DiskFull);
        EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    ::umount(mountPoint.path().toLocal8Bit().constData());
}

TEST(ClipRmc, ADateTheCalendarDoesNotHaveIsNoFix)
{
    // 2016 was a leap year and 2017 was not, so 29 February is a fix only in the first. The other
    // refused days are 31 February, 31 April, day 0 and day 32, which a lenient conversion would
    // carry into a neighbouring month.
    const struct {
        const char* date; // ddmmyy
        bool fix;
        int64_t utcMs; // when it is one
    } cases[] = {
        {"311216", true, 1483198200000LL},
        {"290216", true, 1456759800000LL},
        {"290217", false, 0},
        {"310217", false, 0},
        {"310416", false, 0},
        {"000116", false, 0},
        {"321216", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const std::string sentence =
            std::string("$GPRMC,153000,A,3731.1234,N,12701.1234,E,10.0,90.0,") + c.date;
        const auto fix = clip::ParseRmc(sentence);
        // Both ways of refusing are accepted: no result at all, or a result marked as not valid.
        ASSERT_EQ(fix.has_value() && fix->valid, c.fix);
        if (c.fix) {
            EXPECT_EQ(fix->utcMs, c.utcMs);
        }
    }
}

// The exit codes in use are 0 for a clip made, 1 for a request that is refused and 2 for a wrong
// command line.
struct ToolCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message; // on standard error, or empty
    bool file;
};

class ClipToolTest : public ClipTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(ClipToolTest, AnswersWithItsExitCode)
{
    const ToolCase& c = GetParam();
    const QString file = out.path() + "/tool.mp4";
    QProcess tool;
    // The row's arguments go between the card's folder and the output, so a row leaves both out.
    tool.start(test::ProgramDir() + "/kuvcard",
               QStringList{"clip", QString::fromStdString(g_card->folder)} << c.args << "-o"
                                                                           << file);
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    // Progress goes to standard error as well, which is why the successful row looks for "100%"
    // there.
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(c.message));
    EXPECT_EQ(QFile::exists(file), c.file);
}

// The refused rows cover a moment without its seconds, two cameras without the stamp, a day with
// no recordings and a missing --to. None of them may leave a file.
INSTANTIATE_TEST_SUITE_P(
    Tool, ClipToolTest,
    ::testing::Values(ToolCase{"Stamped",
                               {"--from", "20161231_153001", "--to", "20161231_153003", "--stamp",
                                "--channels", "side", "--no-sound"},
                               0,
                               "100%",
                               true},
                      ToolCase{"BadMoment",
                               {"--from", "20161231_1530", "--to", "20161231_153003"},
                               1,
                               "--from takes a moment",
                               false},
                      ToolCase{"SideNeedsStamp",
                               {"--from", "20161231_153001", "--to", "20161231_153003",
                                "--channels", "side"},
                               1,
                               "need --stamp",
                               false},
                      ToolCase{"NoRecording",
                               {"--from", "20170101_000000", "--to", "20170101_000100"},
                               1,
                               "no recording lies between",
                               false},
                      ToolCase{"MissingOption", {"--from", "20161231_153001"}, 2, "usage", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
