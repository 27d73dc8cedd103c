// The clip engine on damaged and one-camera recordings: the readable footage of a stretch is
// kept and what was left out is named, and a recording of one camera has the other's place
// drawn black with a caption.
#include "clipfixture.h"

#include "clip/cliplayout.h"
#include "clip/clipplan.h"

#include <QRect>

#include <algorithm>
#include <cmath>

using namespace tovra;
using namespace tovra::cliptest;

namespace
{

using test::Damage;

// The front key frames of the second recording before and after 2.5 s, in ms: the stretch a
// damaged picture there leaves out.
std::pair<int64_t, int64_t> KeysAround2500()
{
    const auto card = kuv::Card::Open(g_card->folder);
    kuv::RecordingReader reader;
    EXPECT_TRUE(reader.Open(card, card->Entries()[1]));
    int64_t before = 0, after = 4000;
    for (const auto& p : reader.Packets()) {
        const auto& s = reader.Streams()[p.stream];
        if (s.kind != kuv::StreamKind::Video || s.channel != 0 || !(p.flags & kuv::kPacketKey))
            continue;
        const int64_t ms = p.pts * s.timeBaseNum * 1000 / s.timeBaseDen;
        if (ms <= 2500)
            before = std::max(before, ms);
        else
            after = std::min(after, ms);
    }
    return {before, after};
}

std::string DamagedCard(const QString& folder, Damage damage)
{
    return test::DamagedCopy(g_card->folder, folder, damage);
}

struct OmissionCase {
    const char* name;
    bool stamp;
    Damage damage;
    clip::OmissionReason reason;
    int64_t leftOutMs; // of the second recording; 0: from its key frame around 2.5 s to the next
};

class ClipOmissionTest : public ClipTest, public ::testing::WithParamInterface<OmissionCase>
{
};

TEST_P(ClipOmissionTest, KeepsTheReadableFootageAndNamesWhatItLeftOut)
{
    const OmissionCase& c = GetParam();
    const auto [before, after] = KeysAround2500();
    const int64_t leftOutMs = c.leftOutMs ? c.leftOutMs : after - before;
    // The same clip of the card before the damage, for its length.
    auto whole = Request("whole.mp4");
    whole.stamp = c.stamp;
    const clip::ClipResult undamaged = clip::ExportClip(whole);
    ASSERT_TRUE(undamaged.ok) << undamaged.error;
    ASSERT_TRUE(QFile::remove(QString::fromStdString(whole.output)));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(undamaged.gpxPath)));

    QTemporaryDir work;
    auto request = Request("clip.mp4");
    request.stamp = c.stamp;
    request.card = kuvcard::OpenCardSeam(DamagedCard(work.path(), c.damage));
    ASSERT_EQ(request.card->Recordings().size(), 3u);
    const clip::ClipResult result = clip::ExportClip(request);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.omissions.size(), 1u);
    EXPECT_EQ(result.omissions[0].recording, test::kClipNames[1]);
    EXPECT_EQ(result.omissions[0].reason, c.reason);
    EXPECT_EQ(result.omissions[0].ms, leftOutMs);
    EXPECT_EQ(result.durationMs, undamaged.durationMs - leftOutMs);
    EXPECT_EQ(Files(), QStringList({"clip.gpx", "clip.mp4"}));
    // The file holds that much: its pictures run on without a gap to the clip's length.
    double videoEnd = 0;
    std::vector<double> pictures;
    for (const Packet& p : Packets(request.output))
        if (p.stream == 0) {
            videoEnd = std::max(videoEnd, p.pts + (p.duration > 0 ? p.duration : kFrame));
            pictures.push_back(p.pts);
        }
    EXPECT_NEAR(videoEnd, double(result.durationMs) / 1000.0, 1e-3);
    std::sort(pictures.begin(), pictures.end());
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_NEAR(pictures[i] - pictures[i - 1], kFrame, 0.01) << "at " << pictures[i];
    // The last picture is still the third recording's, so nothing after the damage was lost.
    const int last = PictureAt(request.output, true, out.path());
    if (c.stamp)
        EXPECT_EQ(last, 19);
    else
        EXPECT_TRUE(last >= 19 && last < 29) << last;
}

INSTANTIATE_TEST_SUITE_P(
    Omissions, ClipOmissionTest,
    ::testing::Values(OmissionCase{"DamagedPictureAsRecorded", false, Damage::Picture,
                                   clip::OmissionReason::DamagedPictures, 0},
                      OmissionCase{"DamagedPictureStamped", true, Damage::Picture,
                                   clip::OmissionReason::DamagedPictures, 0},
                      // The whole share of the recording, all four seconds as recorded too.
                      OmissionCase{"UnreadableAsRecorded", false, Damage::PacketTable,
                                   clip::OmissionReason::Unreadable, 4000},
                      OmissionCase{"UnreadableStamped", true, Damage::PacketTable,
                                   clip::OmissionReason::Unreadable, 4000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipTest, ACardGoneSinceItWasListedLeavesNothingAndSaysSo)
{
    QTemporaryDir work;
    const std::string copy = work.path().toStdString() + "/gone";
    QDir().mkpath(QString::fromStdString(copy));
    QFile::copy(QString::fromStdString(g_card->folder + "/" + kuv::kStoreFileName),
                QString::fromStdString(copy + "/" + kuv::kStoreFileName));
    auto request = Request("gone.mp4");
    request.card = kuvcard::OpenCardSeam(copy);
    ASSERT_TRUE(request.card);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(copy + "/" + kuv::kStoreFileName)));
    const clip::ClipResult result = clip::ExportClip(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.fault, clip::ClipFault::NothingReadable);
    ASSERT_EQ(result.omissions.size(), 3u);
    for (const clip::Omission& o : result.omissions)
        EXPECT_EQ(o.reason, clip::OmissionReason::CardGone) << o.recording;
    EXPECT_EQ(Files(), QStringList());
}

TEST_F(ClipTest, TheCardToolSaysWhatItLeftOutAndExitsWithItsStatus)
{
    QTemporaryDir work;
    const std::string card = DamagedCard(work.path(), Damage::PacketTable);
    const QString file = out.path() + "/tool.mp4";
    QProcess tool;
    tool.start(test::ProgramDir() + "/kuvcard",
               {"clip", QString::fromStdString(card), "--from", "20161231_153001", "--to",
                "20161231_153012", "--stamp", "--no-sound", "-o", file});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 4); // a file written with omissions
    const QString said = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(said.contains("5.000 s from 2016-12-31 15:30:01, 2 recordings"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("left out: 20161231_153004_N.avi cannot be read (4.000 s)"))
        << said.toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

struct OneCameraCase {
    const char* name;
    clip::Channels channels;
    QRect rear; // the rear's place in the clip's picture
};

class ClipOneCameraTest : public ClipTest, public ::testing::WithParamInterface<OneCameraCase>
{
};

// The darkest and brightest grey of a part of a picture.
std::pair<int, int> GreyRange(const QImage& picture, const QRect& part)
{
    int low = 255, high = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const int g = qGray(picture.pixel(x, y));
            low = std::min(low, g);
            high = std::max(high, g);
        }
    return {low, high};
}

struct PlaceCase {
    const char* name;
    clip::Channels channels;
    bool hasFront, hasRear;
    QRect front, rear; // the cameras' places in the laid-out picture
};

class ClipPlaceTest : public ClipTest, public ::testing::WithParamInterface<PlaceCase>
{
};

// Every layout of both cameras, with one of them missing: the graph runs in FFmpeg on two
// bright test pictures, and the missing camera's place is black outside its caption.
TEST_P(ClipPlaceTest, TheMissingCamerasPlaceIsBlack)
{
    const PlaceCase& c = GetParam();
    clip::Shape shape;
    shape.frontWidth = 320;
    shape.frontHeight = 240;
    shape.rearWidth = 160;
    shape.rearHeight = 120;
    clip::ClipRequest captions;
    const clip::Layout layout = clip::LayoutOf(shape, c.channels, c.hasFront, c.hasRear, captions);
    QString graph = QString::fromStdString(layout.graph);
    graph.replace("[in0]", "[0:v]").replace("[in1]", "[1:v]");
    const QString png = out.path() + "/" + c.name + ".png";
    test::RunTool("ffmpeg",
                  {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=white:s=320x240:d=0.2", "-f",
                   "lavfi", "-i", "color=c=white:s=160x120:d=0.2", "-filter_complex", graph, "-map",
                   "[out]", "-frames:v", "1", png});
    const QImage picture(png);
    ASSERT_EQ(picture.size(), QSize(layout.width, layout.height));
    const QRect missing = c.hasFront ? c.rear : c.front;
    const QRect shown = c.hasFront ? c.front : c.rear;
    // The top quarter of the missing place is black; the caption is in its middle.
    EXPECT_LT(GreyRange(picture,
                        QRect(missing.left(), missing.top(), missing.width(), missing.height() / 4))
                  .second,
              40);
    EXPECT_GT(GreyRange(picture, missing).second, 160) << "no caption";
    // The camera there is shown (its top rows, away from the other's place and the caption).
    EXPECT_GT(GreyRange(picture, QRect(shown.left() + 2, shown.top() + 2, 8, 4)).first, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ClipPlaceTest,
    ::testing::Values(PlaceCase{"SideNoRear", clip::Channels::Side, true, false,
                                QRect(0, 0, 320, 240), QRect(320, 0, 320, 240)},
                      PlaceCase{"SideNoFront", clip::Channels::Side, false, true,
                                QRect(0, 0, 320, 240), QRect(320, 0, 320, 240)},
                      PlaceCase{"PipNoRear", clip::Channels::Pip, true, false,
                                QRect(0, 0, 320, 240), QRect(320 - 6 - 106, 6, 106, 80)},
                      PlaceCase{"PipNoFront", clip::Channels::Pip, false, true,
                                QRect(0, 0, 200, 240), QRect(320 - 6 - 106, 6, 106, 80)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipCaption, KeepsWhatTheFilterGraphWouldReadAsItsOwnSyntaxOut)
{
    struct Case {
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"no rear picture", "no rear picture"},
        {"후방 영상 없음", "후방 영상 없음"},
        {"a'b:c%d,e;f[g]h=i\\j", "abcdefghij"},
        {"line\nbreak\ttab", "linebreaktab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip::CaptionText(c.caption), c.text) << c.caption;
}

TEST_P(ClipOneCameraTest, ARecordingOfTheFrontOnlyHasTheRearsPlaceBlackWithACaption)
{
    const OneCameraCase& c = GetParam();
    auto request = Request("both.mp4");
    request.card = kuvcard::OpenCardSeam(g_card->oneCameraFolder);
    request.fromMs = kDayStart + 13000; // the third recording's last second
    request.toMs = kDayStart + 16000;   // two seconds of the front-only one
    request.channels = c.channels;
    request.stamp = true;
    request.sound = false;
    const clip::ClipResult result = clip::ExportClip(request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.durationMs, 3000);
    ASSERT_EQ(result.omissions.size(), 1u);
    EXPECT_EQ(result.omissions[0].recording, "20161231_153014_N.avi");
    EXPECT_EQ(result.omissions[0].reason, clip::OmissionReason::RearDrawnBlack);
    EXPECT_EQ(result.omissions[0].ms, 2000);

    struct Moment {
        const char* at;
        int frontNumber;
        bool rearBlack;
    };
    // The picture read is the first one at or after the moment.
    const Moment moments[] = {{"0.55", 36, false}, {"2.05", 11, true}};
    for (const Moment& m : moments) {
        const QString png = out.path() + "/at" + m.at + ".png";
        test::RunTool("ffmpeg", {"-v", "error", "-y", "-ss", m.at, "-i",
                                 QString::fromStdString(request.output), "-frames:v", "1", png});
        const QImage picture(png);
        ASSERT_FALSE(picture.isNull()) << m.at;
        EXPECT_EQ(test::PictureNumber(picture.copy(0, 100, 320, 100), false), m.frontNumber)
            << m.at;
        // Outside the caption's middle band the place is black; the caption is white on it.
        const QRect top(c.rear.left(), c.rear.top(), c.rear.width(), c.rear.height() / 4);
        const auto [low, high] = GreyRange(picture, top);
        const auto whole = GreyRange(picture, c.rear);
        if (m.rearBlack) {
            EXPECT_LT(high, 40) << m.at;
            EXPECT_GT(whole.second, 160) << m.at << ": no caption";
        } else {
            EXPECT_GT(whole.second - whole.first, 160) << m.at << ": the rear picture is missing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneCamera, ClipOneCameraTest,
    ::testing::Values(OneCameraCase{"Side", clip::Channels::Side, QRect(320, 0, 320, 240)},
                      OneCameraCase{"Pip", clip::Channels::Pip, QRect(320 - 6 - 106, 6, 106, 80)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
