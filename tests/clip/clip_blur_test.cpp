// The blur of a stamped clip on a card of drawn footage: a number plate moving across the
// front picture and a face-sized head across the rear, every picture's true box known. In
// every layout the clip read back with FFmpeg has lost the detail of each true box, while
// the stamp over a blurred corner stays as sharp as without the blur; a clip as recorded
// refuses a blur, and a box file that cannot be read stops the clip. The card tool's --blur
// takes the viewer's box files and refuses a broken one.
#include "clip/clip.h"
#include "clip/clipblur.h"
#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "privacy/boxfile.h"
#include "privacy/scene.h"
#include "support/clipcard.h"
#include "support/testenv.h"
#include "tools/kuvcard/cardseam.h"
#include "tools/kuvcard/importer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace tovra::cliptest
{
namespace
{

using privacy::test::DetailEnergy;
using privacy::test::Look;
using privacy::test::Scene;

// The card tool's --from and --to arguments and the box file texts below spell out the same
// recording and its two seconds, so a change here has to be made there too.
constexpr char kName[] = "20170101_120000_N.avi";
constexpr int64_t kStart = 1483272000000LL; // 2017-01-01 12:00:00 on the camera's clock
constexpr int kPictures = 60;               // two seconds at 30 a second
// The rear is half the front in each direction, which is why the side by side layout scales it by
// exactly 2.
const cv::Size kFront(640, 360), kRear(320, 180);

Scene FrontScene()
{
    // Both rectangles lie wholly inside the 640x360 picture; the second one ends at x 600, y 200.
    return Scene(kFront, kPictures,
                 {{Look::Plate, cv::Rect(60, 60, 150, 38), cv::Rect(400, 150, 200, 50), 30}});
}

Scene RearScene()
{
    return Scene(kRear, kPictures,
                 {{Look::Head, cv::Rect(200, 30, 50, 60), cv::Rect(40, 50, 70, 84)}});
}

// The scene's pictures as an H.264 file with B-frames, as a camera stores them.
std::string Encode(Scene& scene, cv::Size size, const QString& folder, const QString& name)
{
    // The pictures go to FFmpeg through a raw file without any header, so the size, pixel format
    // and rate given on the command line below are all it knows of them.
    const QString raw = folder + "/" + name + ".bgr";
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    cv::Mat picture;
    for (int i = 0; i < scene.Count(); ++i) {
        EXPECT_TRUE(scene.Read(i, picture));
        // Writes the rows in one go, which needs a picture of three bytes a pixel with no gap
        // between its rows.
        file.write(reinterpret_cast<const char*>(picture.data), qint64(picture.total() * 3));
    }
    file.close();
    const QString mp4 = folder + "/" + name + ".mp4";
    // A low -crf keeps the fine detail that the tests later measure. With two B-frames and a key
    // frame every 15 pictures, the stored order differs from the shown order, so a box can't be
    // matched by counting packets.
    test::RunTool("ffmpeg",
                  {"-v",      "error",    "-y",
                   "-f",      "rawvideo", "-pix_fmt",
                   "bgr24",   "-s",       QString("%1x%2").arg(size.width).arg(size.height),
                   "-r",      "30",       "-i",
                   raw,       "-c:v",     "libx264",
                   "-preset", "veryfast", "-crf",
                   "8",       "-bf",      "2",
                   "-g",      "15",       "-pix_fmt",
                   "yuv420p", mp4});
    // The raw front pictures alone take 640 x 360 x 3 x 60 bytes, about 41 MB.
    QFile::remove(raw);
    return mp4.toStdString();
}

// Keeps the scenes beside the card made from them, because the tests ask the scenes for the true
// box of each picture they read back.
struct SceneCard {
    QTemporaryDir dir;
    std::string folder;
    Scene front = FrontScene();
    Scene rear = RearScene();

    // A constructor can't use the ASSERT macros, which return from the function, so a failed step
    // here is reported and the building goes on.
    SceneCard()
    {
        folder = dir.path().toStdString() + "/card";
        QDir().mkpath(QString::fromStdString(folder));
        EXPECT_EQ(kuv::CreateUnpaddedStore(folder, 4), "");
        kuvcard::ImportSpec recipe;
        recipe.name = kName;
        // Both cameras' files go into one recipe and so into one recording, under the name that
        // the box sets refer to.
        recipe.front = Encode(front, kFront, dir.path(), "front");
        recipe.rear = Encode(rear, kRear, dir.path(), "rear");
        kuv::Recording r;
        std::string note;
        EXPECT_EQ(kuvcard::ImportRecording(recipe, r, note), "");
        EXPECT_EQ(kuv::AddRecording(folder, r), "");
    }

    // The true boxes as the viewer would have them, one track per camera.
    privacy::BoxSet Truth() const
    {
        privacy::BoxSet set;
        set.recording = kName;
        // Walks over pointers so that the address tells which camera a scene belongs to.
        for (const auto* scene : {&front, &rear}) {
            privacy::BoxTrack t;
            // The two tracks need their own channels: the rear's boxes are in 320x180 coordinates
            // and would cover the wrong part of a front picture.
            t.channel = scene == &front ? privacy::Channel::Front : privacy::Channel::Rear;
            for (int i = 0; i < kPictures; ++i)
                t.boxes[i] = {scene->TrueBox(0, i), privacy::BoxState::Tracked, scene->TimeMs(i)};
            set.Add(std::move(t));
        }
        return set;
    }
};

// One card for all the suites here, since encoding and importing the footage is slow. The tests
// only read it.
SceneCard* g_scene = nullptr;

// Every picture of an MP4 as 8-bit BGR, in display order.
std::vector<cv::Mat> ReadPictures(const std::string& path)
{
    std::vector<cv::Mat> out;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg has already freed the context, so nothing is left to close. The empty list
    // returned then shows up as a wrong number of pictures.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, format->streams[stream]->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every picture the decoder has ready: with B-frames one packet may yield none and a
    // later one several. The decoder hands them out in display order, so the index in the list is
    // the picture's number in the clip.
    const auto take = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            // The alignment of 1 drops the padding at the row ends, so the three planes lie back
            // to back as OpenCV's I420 conversion expects. A 640x360 picture becomes 345600 bytes,
            // seen as 540 rows of 640.
            std::vector<uint8_t> i420(size_t(
                av_image_get_buffer_size(AV_PIX_FMT_YUV420P, frame->width, frame->height, 1)));
            av_image_copy_to_buffer(i420.data(), int(i420.size()), frame->data, frame->linesize,
                                    AV_PIX_FMT_YUV420P, frame->width, frame->height, 1);
            // Declared inside the loop so that each picture gets its own pixels. A matrix reused
            // across rounds would share its buffer with the copies already in the list and
            // overwrite them.
            cv::Mat bgr;
            cv::cvtColor(cv::Mat(frame->height * 3 / 2, frame->width, CV_8UC1, i420.data()), bgr,
                         cv::COLOR_YUV2BGR_I420);
            out.push_back(bgr);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, pkt) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0)
            take();
        av_packet_unref(pkt);
    }
    // An empty packet tells the decoder that the stream has ended, and it gives up the pictures it
    // still held back for reordering. Without this the last ones would be missing from the count.
    avcodec_send_packet(dec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&format);
    return out;
}

// Where a camera's picture lies in the clip of a layout: its place's origin and scale.
struct Place {
    bool shown = false;
    cv::Point2d origin;
    double scale = 1;
};

// The expected places are written out by hand, not asked of the clip code, so an error in its
// layout can't hide itself. For the corner, the rear's left edge is 640 - 212 - 12 = 416 and its
// scale 212 / 320 = 0.6625.
struct LayoutCase {
    const char* name;
    clip::Channels channels;
    Place front, rear;
};

// The layouts of 640x360 front and 320x180 rear pictures: side by side the rear takes the
// front's height; in the corner a third of its width (212), a fiftieth (12) from the edges.
const LayoutCase kLayouts[] = {
    {"Front", clip::Channels::Front, {true, {0, 0}, 1}, {}},
    {"Rear", clip::Channels::Rear, {}, {true, {0, 0}, 1}},
    {"Side", clip::Channels::Side, {true, {0, 0}, 1}, {true, {640, 0}, 2}},
    {"Pip", clip::Channels::Pip, {true, {0, 0}, 1}, {true, {416, 12}, 212.0 / 320}},
};

// GoogleTest finds this by its argument type and prints the case's name in messages in place of
// its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

cv::Rect Placed(const Place& place, const cv::Rect& box)
{
    // The origin is rounded to the nearest pixel and the size cut down. Side by side, the rear box
    // (40, 50, 70, 84) lands at (720, 100) with size 140x168; in the corner the same box measures
    // 46x55, from 46.4 and 55.7.
    return cv::Rect(int(std::lround(place.origin.x + box.x * place.scale)),
                    int(std::lround(place.origin.y + box.y * place.scale)),
                    int(box.width * place.scale), int(box.height * place.scale));
}

// A track of three pictures a frame apart (33 ms) on the front camera, and one on the rear.
privacy::BoxSet ThreeBoxes()
{
    privacy::BoxSet set;
    set.recording = kName;
    // No channel is set, so the front cases rely on the front being a new track's default.
    privacy::BoxTrack t;
    t.boxes[0] = {cv::Rect(100, 100, 50, 50), privacy::BoxState::User, 1000};
    t.boxes[1] = {cv::Rect(200, 100, 50, 50), privacy::BoxState::Tracked, 1033};
    // A lost box must still be blurred: the cases at 1050 and 1110 ms expect this one.
    t.boxes[2] = {cv::Rect(300, 100, 50, 50), privacy::BoxState::Lost, 1067};
    set.Add(t);
    privacy::BoxTrack rear;
    rear.channel = privacy::Channel::Rear;
    // Has the time of the front's first box but the picture number 30, so a lookup by number
    // instead of time would not pass.
    rear.boxes[30] = {cv::Rect(10, 10, 20, 20), privacy::BoxState::User, 1000};
    set.Add(rear);
    return set;
}

struct TimeCase {
    const char* name;
    privacy::Channel channel;
    int64_t ms;
    std::vector<int> xs; // the left edges of the boxes taken, before the margin
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoxesAtTimeTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(BoxesAtTimeTest, TakesTheBoxOfThePicturesTime)
{
    const TimeCase& c = GetParam();
    // The cases use one picture size throughout, and all the boxes lie far enough inside it that
    // their margins aren't cut at an edge.
    const std::vector<cv::Rect> got =
        clip::BoxesAtTime(ThreeBoxes(), c.channel, c.ms, cv::Size(640, 360));
    std::vector<int> xs;
    // For the rear, 8 % of 20 is 1.6 pixels, which comes to 2 a side and a width of 24; the
    // front's 50 becomes 58.
    for (const cv::Rect& r : got) {
        // The margin of 8 % (4 pixels of 50) on every side.
        EXPECT_EQ(r.width, c.channel == privacy::Channel::Rear ? 24 : 58);
        // Takes the margin off again, so the cases can name the edges as the track has them: 200
        // is returned as 196 and counted back to 200.
        xs.push_back(r.x + (c.channel == privacy::Channel::Rear ? 2 : 4));
    }
    // Compares number and order as well, so a missing or an extra box fails even when the others
    // are right.
    EXPECT_EQ(xs, c.xs);
}

// The cases fence in the time rule. 1034 is 1 ms from a box and takes that one alone, while 1050
// is 17 ms from both neighbours and takes both. Past the last box, 43 ms (1110 - 1067) still holds
// it and 51 ms (1118 - 1067) doesn't. The rear agrees: held at 33 ms, gone at 67.
INSTANTIATE_TEST_SUITE_P(
    Times, BoxesAtTimeTest,
    ::testing::Values(TimeCase{"Exact", privacy::Channel::Front, 1033, {200}},
                      TimeCase{"RoundedToTheMillisecond", privacy::Channel::Front, 1034, {200}},
                      TimeCase{"BetweenTwoTakesBoth", privacy::Channel::Front, 1050, {200, 300}},
                      TimeCase{"JustPastTheLastIsHeld", privacy::Channel::Front, 1110, {300}},
                      TimeCase{"LongPastTheLast", privacy::Channel::Front, 1118, {}},
                      TimeCase{"LongBeforeTheFirst", privacy::Channel::Front, 900, {}},
                      TimeCase{"OtherCamera", privacy::Channel::Rear, 1033, {10}},
                      TimeCase{"OtherCameraPast", privacy::Channel::Rear, 1067, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A grey 64x64 picture with a chequer in the middle, of a format.
AVFrame* Chequer(AVPixelFormat format)
{
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = 64;
    f->height = 64;
    // Format and size must be set before this call, which works out the planes and row lengths
    // from them. The loop then fills each plane to the end of its rows with 2x2 squares of 20 and
    // 220, so any part larger than a square has a spread of 200.
    EXPECT_GE(av_frame_get_buffer(f, 0), 0);
    for (int p = 0; p < 4 && f->data[p]; ++p)
        for (int y = 0; y < 64 && (p == 0 || y < 32); ++y)
            for (int x = 0; x < f->linesize[p]; ++x)
                f->data[p][y * f->linesize[p] + x] = uint8_t(((x / 2 + y / 2) % 2) * 200 + 20);
    return f;
}

TEST(BlurFrameTest, BlursEachPlaneAndLeavesTheDecodersPictureAlone)
{
    // The clone below shares this picture's pixels instead of copying them, so a blur written
    // straight into the shared buffer would show up here too.
    AVFrame* decoded = Chequer(AV_PIX_FMT_YUV420P);
    // The decoder keeps its own reference to a picture it may still predict from.
    AVFrame* given = av_frame_clone(decoded);
    std::string error;
    // The box is in luma pixels. In the half-size chroma planes the same area is (8, 8, 16, 16).
    ASSERT_TRUE(clip::BlurFrame(given, {{16, 16, 32, 32}}, error)) << error;
    // The brightest minus the darkest value of a part: 200 on the untouched chequer, and near 0
    // once it is smoothed to an even grey.
    const auto spread = [](const AVFrame* f, int plane, cv::Rect r) {
        const cv::Mat m(plane ? 32 : 64, plane ? 32 : 64, CV_8UC1, f->data[plane],
                        size_t(f->linesize[plane]));
        double lo = 0, hi = 0;
        cv::minMaxLoc(m(r), &lo, &hi);
        return hi - lo;
    };
    for (int plane = 0; plane < 3; ++plane) {
        // Stays clear of the box's edge, by 4 pixels in luma and 2 in chroma, so that a soft
        // transition there doesn't count as remaining detail.
        const cv::Rect inner = plane ? cv::Rect(10, 10, 12, 12) : cv::Rect(20, 20, 24, 24);
        EXPECT_LT(spread(given, plane, inner), 60) << "plane " << plane;
        EXPECT_GT(spread(decoded, plane, inner), 150) << "plane " << plane;
        // Outside the box nothing changes.
        EXPECT_GT(spread(given, plane, plane ? cv::Rect(0, 0, 6, 6) : cv::Rect(0, 0, 12, 12)), 150);
    }
    // Each frame drops its own reference; pixels still shared are freed with the last of them.
    av_frame_free(&given);
    av_frame_free(&decoded);
}

TEST(BlurFrameTest, RefusesAPictureItCannotBlur)
{
    // NV12 keeps both chroma components interleaved in one plane, unlike the three separate planes
    // of the test above.
    AVFrame* packed = Chequer(AV_PIX_FMT_NV12);
    std::string error;
    EXPECT_FALSE(clip::BlurFrame(packed, {{0, 0, 16, 16}}, error));
    // The message has to name the format. This is checked before the next call, which is handed
    // the same string.
    EXPECT_NE(error.find("nv12"), std::string::npos) << error;
    // No box: nothing to blur, whatever the picture.
    EXPECT_TRUE(clip::BlurFrame(packed, {}, error));
    av_frame_free(&packed);
}

class ClipBlurTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        // GoogleTest runs this once for each suite, and the suites derived from this class inherit
        // it, so the check keeps the card from being built again.
        if (!g_scene)
            g_scene = new SceneCard();
    }

    // A stamped, silent clip over the whole recording: 2000 ms at 30 a second are the 60 pictures
    // the tests count. Clips made in one test need different names, as they share a folder.
    clip::ClipRequest Request(clip::Channels channels, const std::string& name)
    {
        clip::ClipRequest r;
        r.card = kuvcard::OpenCardSeam(g_scene->folder);
        r.fromMs = kStart;
        r.toMs = kStart + 2000;
        r.channels = channels;
        r.stamp = true;
        r.sound = false;
        r.output = out.path().toStdString() + "/" + name + ".mp4";
        return r;
    }

    // GoogleTest makes a new fixture for each test, so the folder starts empty and a test can
    // check that a refused clip left nothing behind.
    QTemporaryDir out;
};

class ClipBlurLayoutTest : public ClipBlurTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(ClipBlurLayoutTest, EveryPictureLosesTheDetailOfItsTrueBox)
{
    const LayoutCase& c = GetParam();
    // The same clip without the blur is the yardstick. It has been through the same scaling,
    // stamping and encoding, so a loss of detail between the two comes from the blur.
    clip::ClipRequest plain = Request(c.channels, "plain");
    ASSERT_TRUE(clip::ExportClip(plain).ok);
    clip::ClipRequest blurred = Request(c.channels, "blurred");
    blurred.blur = clip::BlurOfSets({g_scene->Truth()});
    const clip::ClipResult result = clip::ExportClip(blurred);
    ASSERT_TRUE(result.ok) << result.error;

    const std::vector<cv::Mat> before = ReadPictures(plain.output);
    const std::vector<cv::Mat> after = ReadPictures(blurred.output);
    // Pictures are compared by index, which only makes sense when both clips hold all 60.
    ASSERT_EQ(before.size(), size_t(kPictures));
    ASSERT_EQ(after.size(), before.size());
    int measured = 0;
    for (int i = 0; i < kPictures; ++i) {
        for (const auto& [place, scene] :
             {std::pair{c.front, &g_scene->front}, std::pair{c.rear, &g_scene->rear}}) {
            if (!place.shown)
                continue;
            // Maps the box from the camera's own picture into the clip and cuts it at the clip's
            // edge, since OpenCV throws on a region that reaches outside.
            const cv::Rect box = Placed(place, scene->TrueBox(0, i)) &
                                 cv::Rect(cv::Point(0, 0), before[size_t(i)].size());
            const double original = DetailEnergy(before[size_t(i)], box);
            // With no detail to begin with, the comparison below would be 0 <= 0 and prove
            // nothing.
            ASSERT_GT(original, 0) << "picture " << i;
            EXPECT_LE(DetailEnergy(after[size_t(i)], box), 0.1 * original)
                << "picture " << i << " box " << box;
            ++measured;
        }
    }
    // Guards against a loop that skipped everything. A layout of one camera measures 60 boxes, one
    // of both cameras 120.
    EXPECT_GE(measured, kPictures);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Layouts, ClipBlurLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipBlurTest, TheStampOverABlurredCornerStaysSharp)
{
    // A box over the whole lower left quarter, where the stamp is drawn.
    privacy::BoxSet set;
    set.recording = kName;
    privacy::BoxTrack corner;
    for (int i = 0; i < kPictures; ++i)
        corner.boxes[i] = {cv::Rect(0, 180, 400, 180), privacy::BoxState::User,
                           g_scene->front.TimeMs(i)};
    // One user box of 400x180 for every picture, under the whole line of the stamp as well as the
    // road above it.
    set.Add(std::move(corner));
    clip::ClipRequest plain = Request(clip::Channels::Front, "plain");
    ASSERT_TRUE(clip::ExportClip(plain).ok);
    clip::ClipRequest blurred = Request(clip::Channels::Front, "blurred");
    blurred.blur = clip::BlurOfSets({set});
    ASSERT_TRUE(clip::ExportClip(blurred).ok);
    const std::vector<cv::Mat> before = ReadPictures(plain.output);
    const std::vector<cv::Mat> after = ReadPictures(blurred.output);
    ASSERT_EQ(after.size(), before.size());
    // The stamp's line of text at the foot of the picture, and the blurred road above it.
    const cv::Rect stamp(2, 360 - 19, 200, 17), road(20, 200, 300, 100);
    // Samples every tenth picture, six in all. The stamp must keep 80 % of its detail while the
    // road falls to a tenth, which can only hold together if the stamp is drawn after the blur; in
    // the other order it would be smeared with the road.
    for (size_t i = 0; i < before.size(); i += 10) {
        EXPECT_GE(DetailEnergy(after[i], stamp), 0.8 * DetailEnergy(before[i], stamp))
            << "picture " << i;
        EXPECT_LE(DetailEnergy(after[i], road), 0.1 * DetailEnergy(before[i], road))
            << "picture " << i;
    }
}

TEST_F(ClipBlurTest, AClipAsRecordedRefusesABlur)
{
    clip::ClipRequest r = Request(clip::Channels::Front, "asrecorded");
    // The only difference from a request that would be accepted with this blur.
    r.stamp = false;
    r.blur = clip::BlurOfSets({g_scene->Truth()});
    const clip::ClipResult result = clip::ExportClip(r);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.fault, clip::ClipFault::BlurNeedsStamp);
    // The refusal must leave neither a clip nor a partial file.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(ClipBlurTest, ABoxFileThatCannotBeReadStopsTheClip)
{
    // The box files get a folder of their own, so the broken one doesn't spoil the check that the
    // output folder is empty.
    QTemporaryDir boxes;
    const privacy::BoxStore store(boxes.path().toStdString());
    // The store itself gives the path, so the broken file lies exactly where it looks for this
    // recording's boxes.
    QFile broken(QString::fromStdString(store.PathOf(kName)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The header and the track are well formed; the text breaks off within the box line, as after
    // an interrupted write.
    broken.write("TOVRA-BLUR 1\nrecording 20170101_120000_N.avi\ntrack 1 front plate\nbox 0");
    // Closing writes the buffered text to disk before the export reads it.
    broken.close();
    clip::ClipRequest r = Request(clip::Channels::Front, "refused");
    r.blur = clip::BlurOfStore(store);
    const clip::ClipResult result = clip::ExportClip(r);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.fault, clip::ClipFault::BlurUnreadable);
    // The recording is named so that a user can tell which box file stopped the clip.
    EXPECT_EQ(result.faultRecording, kName);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(ClipBlurTest, TheViewersBoxFolderIsBlurred)
{
    QTemporaryDir boxes;
    const privacy::BoxStore store(boxes.path().toStdString());
    std::string error;
    // Goes through the store's own writer, so this covers the whole way from saved boxes to
    // blurred pictures.
    ASSERT_TRUE(store.Save(g_scene->Truth(), error)) << error;
    clip::ClipRequest r = Request(clip::Channels::Front, "stored");
    r.blur = clip::BlurOfStore(store);
    ASSERT_TRUE(clip::ExportClip(r).ok);
    clip::ClipRequest plain = Request(clip::Channels::Front, "plain");
    ASSERT_TRUE(clip::ExportClip(plain).ok);
    const std::vector<cv::Mat> before = ReadPictures(plain.output);
    const std::vector<cv::Mat> after = ReadPictures(r.output);
    ASSERT_EQ(after.size(), size_t(kPictures));
    // Every seventh picture, nine of the 60. The front layout shows the camera at its own size
    // from the origin, so the true box needs no mapping.
    for (int i = 0; i < kPictures; i += 7) {
        const cv::Rect box = g_scene->front.TrueBox(0, i);
        EXPECT_LE(DetailEnergy(after[size_t(i)], box), 0.1 * DetailEnergy(before[size_t(i)], box));
    }
}

struct ToolCase {
    const char* name;
    QStringList args; // after the stretch; BOXES stands for the good box file, BROKEN a cut one
    int exitCode;
    const char* message; // on standard error, or empty
    bool blurred;        // the clip is saved with the plate blurred
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClipBlurToolTest : public ClipBlurTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(ClipBlurToolTest, TakesTheViewersBoxFiles)
{
    const ToolCase& c = GetParam();
    const QString good = out.path() + "/plate.blur", broken = out.path() + "/broken.blur";
    ASSERT_TRUE(privacy::WriteBoxFile(good.toStdString(), g_scene->Truth()));
    QFile cut(broken);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // A proper box file less its last five bytes, so only its end is damaged.
    cut.write(QByteArray::fromStdString(privacy::FormatBoxFile(g_scene->Truth())).chopped(5));
    cut.close();
    QStringList args = {"clip",      QString::fromStdString(g_scene->folder),
                        "--from",    "20170101_120000",
                        "--to",      "20170101_120002",
                        "--no-sound"};
    // The cases are built before the temporary folder exists, so they carry placeholders that are
    // swapped for real paths here.
    for (const QString& a : c.args)
        args << (a == "BOXES" ? good : a == "BROKEN" ? broken : a);
    const QString file = out.path() + "/tool.mp4";
    QProcess tool;
    // Appends the output to the arguments and starts the program directly, so no shell has to
    // quote the paths.
    tool.start(test::ProgramDir() + "/kuvcard", args << "-o" << file);
    ASSERT_TRUE(tool.waitForFinished(300000));
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // Success is checked on standard error as well: there the tool reports its progress up to
    // 100%.
    EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    // A clip exists exactly when the tool reports success, so a refusal leaves no file.
    EXPECT_EQ(QFile::exists(file), c.exitCode == 0);
    if (!c.blurred)
        return;
    // The yardstick comes from the engine, not the tool. No layout is passed to the tool, so the
    // comparison relies on its default showing the front picture at full size from the origin.
    clip::ClipRequest plain = Request(clip::Channels::Front, "plain");
    ASSERT_TRUE(clip::ExportClip(plain).ok);
    const std::vector<cv::Mat> before = ReadPictures(plain.output);
    const std::vector<cv::Mat> after = ReadPictures(file.toStdString());
    ASSERT_EQ(after.size(), size_t(kPictures));
    for (int i = 0; i < kPictures; i += 7) {
        const cv::Rect box = g_scene->front.TrueBox(0, i);
        EXPECT_LE(DetailEnergy(after[size_t(i)], box), 0.1 * DetailEnergy(before[size_t(i)], box))
            << "picture " << i;
    }
}

// A broken and a missing file are refused alike, and giving the same file twice must do no harm.
// The automatic case checks only the exit status, the message and that a clip was written; its
// pictures aren't measured.
INSTANTIATE_TEST_SUITE_P(
    Tool, ClipBlurToolTest,
    ::testing::Values(
        ToolCase{"BoxFile", {"--stamp", "--blur", "BOXES"}, 0, "100%", true},
        ToolCase{"TwoFilesOfOneRecording",
                 {"--stamp", "--blur", "BOXES", "--blur", "BOXES"},
                 0,
                 "100%",
                 true},
        ToolCase{"BrokenFile", {"--stamp", "--blur", "BROKEN"}, 1, "is refused", false},
        ToolCase{
            "MissingFile", {"--stamp", "--blur", "/nonexistent/x.blur"}, 1, "is refused", false},
        ToolCase{"AsRecorded", {"--blur", "BOXES"}, 1, "--blur needs --stamp", false},
        ToolCase{"AutoAsRecorded", {"--blur-auto"}, 1, "--blur-auto needs --stamp", false},
        ToolCase{"Auto", {"--stamp", "--blur-auto"}, 0, "found", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tovra::cliptest
