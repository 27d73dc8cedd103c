// The card tool's import of real-world clips made with the ffmpeg command-line tool: time
// stamps are kept as the source has them (a variable frame rate is not put on a grid,
// reordered frames start at 0), and telemetry files with nothing usable are refused.
#include "kuvtestcard.h"

#include "kuv/card.h"

#include "support/testenv.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>

using namespace tovra;
using namespace tovra::test;

namespace
{

bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The video's first picture and its end, in seconds, as ffprobe reads the file.
struct Span {
    double start = 0;
    double end = 0;
};

Span VideoSpan(const QString& file)
{
    QString text;
    EXPECT_TRUE(RunTool("ffprobe",
                        {"-v", "error", "-select_streams", "v:0", "-show_entries",
                         "packet=pts_time,duration_time", "-of", "csv=p=0", file},
                        &text));
    Span s{1e9, 0};
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        if (f.size() < 2)
            continue;
        const double pts = f[0].toDouble(), duration = f[1].toDouble();
        s.start = std::min(s.start, pts);
        s.end = std::max(s.end, pts + duration);
    }
    return s;
}

// The length ffprobe gives the first video stream of a file (an AVI has no packet times).
double VideoStreamSeconds(const QString& file)
{
    QString text;
    EXPECT_TRUE(RunTool("ffprobe",
                        {"-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=duration", "-of", "csv=p=0", file},
                        &text));
    return text.trimmed().toDouble();
}

struct StoredSpan {
    double videoEnd = 0;
    double soundEnd = 0;
    double firstPicture = 1e9;
    int64_t firstVideoDts = 0;
    double longestFrame = 0;
};

StoredSpan ReadStored(const std::string& card, const std::string& name)
{
    StoredSpan out;
    const auto opened = kuv::Card::Open(card);
    EXPECT_TRUE(opened);
    if (!opened)
        return out;
    const kuv::CardEntry* entry = opened->Find(name);
    kuv::RecordingReader reader;
    EXPECT_TRUE(entry && reader.Open(opened, *entry)) << reader.Problem();
    if (!entry)
        return out;
    bool firstVideo = true;
    for (const auto& p : reader.Packets()) {
        const auto& s = reader.Streams()[p.stream];
        const double tb = double(s.timeBaseNum) / s.timeBaseDen;
        const double end = double(p.pts + p.duration) * tb;
        if (s.kind == kuv::StreamKind::Video && s.channel == 0) {
            out.videoEnd = std::max(out.videoEnd, end);
            out.firstPicture = std::min(out.firstPicture, double(p.pts) * tb);
            out.longestFrame = std::max(out.longestFrame, double(p.duration) * tb);
            if (firstVideo)
                out.firstVideoDts = p.dts;
            firstVideo = false;
        } else if (s.kind == kuv::StreamKind::Audio) {
            out.soundEnd = std::max(out.soundEnd, end);
        }
    }
    return out;
}

struct Clip {
    const char* what;
    const char* file;
    const char* rate;   // of the picture source
    QStringList ffmpeg; // the arguments after the two test sources
    bool reordered;     // B-frames: the first decode time lies before the first picture
};

QStringList Sources(const char* rate)
{
    return {"-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            QString("testsrc=size=160x96:rate=") + rate,
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=16000"};
}

std::vector<Clip> Clips()
{
    return {
        // 50 frames a second for 10 s, then every fourth frame: 31.25 on average.
        {"variable frame rate, MP4",
         "vfr.mp4",
         "50",
         {"-t", "20", "-pix_fmt", "yuv420p", "-vf", "select='lt(t\\,10)+not(mod(n\\,4))'",
          "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"},
         false},
        {"H.264 High with B-frames, 25 fps, MP4",
         "bframes.mp4",
         "25",
         {"-t", "10", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-profile:v",
          "high", "-bf", "2", "-c:a", "aac"},
         true},
        {"B-frames at 29.97 fps, MPEG-TS",
         "bframes.ts",
         "30000/1001",
         {"-t", "6", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-bf", "2",
          "-c:a", "aac"},
         true},
    };
}

class KuvImport : public ::testing::TestWithParam<int>
{
};

TEST_P(KuvImport, StoredTimesAreTheSourcesTimes)
{
    const Clip clip = Clips()[size_t(GetParam())];
    SCOPED_TRACE(clip.what);
    QTemporaryDir dir;
    const QString source = dir.path() + "/" + clip.file;
    ASSERT_TRUE(RunTool("ffmpeg", Sources(clip.rate) + clip.ffmpeg + QStringList{source}));
    const Span span = VideoSpan(source);
    ASSERT_GT(span.end, span.start);

    const QString card = dir.path() + "/card";
    const char* name = "20200101_120000_N.avi";
    QString output;
    ASSERT_TRUE(RunTool(ProgramDir() + "/kuvcard", {"add", card, "--front", source, "--name", name},
                        &output))
        << output.toStdString();

    // The listed length is the source's, to the millisecond rounding.
    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.toStdString().c_str()), 1);
    const auto listed = List(h, 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NEAR(listed[0].value1, (span.end - span.start) * 1000, 1.0);

    // The first picture is shown at 0; the video ends with the sound, within one frame.
    const StoredSpan stored = ReadStored(card.toStdString(), name);
    EXPECT_EQ(stored.firstPicture, 0.0);
    if (clip.reordered) {
        EXPECT_LT(stored.firstVideoDts, 0); // the clip really has reordered frames
    }
    EXPECT_NEAR(stored.videoEnd, span.end - span.start, 0.0011);
    EXPECT_LE(std::fabs(stored.videoEnd - stored.soundEnd), stored.longestFrame + 1e-6);

    // The AVI copy's video lasts as long as the source's.
    QTemporaryDir out;
    ASSERT_EQ(KUV_Set_Pcfolder(h, out.path().toStdString().c_str()), 1);
    ASSERT_EQ(KUV_Make_Avi_File(h, name), 1);
    EXPECT_NEAR(VideoStreamSeconds(out.path() + "/" + name), span.end - span.start,
                stored.longestFrame + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Clips, KuvImport, ::testing::Range(0, int(Clips().size())));

TEST(KuvImportTelemetry, FilesWithNothingUsableAreRefused)
{
    QTemporaryDir dir;
    const QString clip = dir.path() + "/clip.mp4";
    ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc=size=64x48:rate=10", "-t", "1", "-pix_fmt", "yuv420p",
                                   "-c:v", "libx264", "-preset", "ultrafast", clip}));
    auto write = [&](const QString& file, const QByteArray& text) {
        QFile f(dir.path() + "/" + file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const struct {
        const char* what;
        const char* option;
        QString file;
    } cases[] = {
        {"an empty GPS log", "--gps", write("empty.nmea", "")},
        {"a GPS log without RMC sentences", "--gps",
         write("gga.nmea", "$GPGGA,063512,3731.1234,N,12701.1234,E,1,08,0.9,10.0,M,,,,*47\r\n")},
        {"an empty G-sensor table", "--gsensor", write("empty.csv", "")},
        {"a G-sensor table with only its header", "--gsensor", write("header.csv", "x,y,z\n")},
        {"a G-sensor table of values that are not numbers", "--gsensor",
         write("nan.csv", "x,y,z\n0.1,0.2,0.3\nnan,inf,-inf\n")},
    };
    const QString card = dir.path() + "/card";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString output;
        EXPECT_FALSE(RunTool(
            ProgramDir() + "/kuvcard",
            {"add", card, "--front", clip, c.option, c.file, "--name", "20200101_120000_N.avi"},
            &output));
        EXPECT_TRUE(output.contains(QFileInfo(c.file).fileName())) << output.toStdString();
    }
    // Nothing was stored.
    KuvHandle h;
    EXPECT_EQ(KUV_Open(h, card.toStdString().c_str()) == 1 ? KUV_Get_File_Cnt(h, 0) : 0, 0);
}

} // namespace
