// The player reading a recording straight from the card through the container library (the
// real libKUVLib.so, loaded by the viewer's binding): the first pictures, the duration,
// seeks and frame steps that land on exact pictures of both channels, the sound, the end;
// no descriptor of the card held while paused; a card whose store goes away or is cut while
// playing ends the recording with an error; a card recording's standby taken over; the
// evidence stills decoded from the card.
#include "catalogue/cardrecording.h"
#include "catalogue/kuvbinding.h"
#include "export/evidencestill.h"
#include "kuv/storewriter.h"
#include "playback/cardsource.h"
#include "support/playerfixture.h"
#include "support/runtool.h"
#include "support/testenv.h"
#include "tools/kuvcard/importer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace tovra
{
namespace
{

using test::NumberedPictures;
using test::PictureNumber;
using test::PlayerWindow;
using test::SettledOn;
using test::Shown;
using test::WaitFor;

constexpr char kAacName[] = "20200101_120000_N.avi";
constexpr char kPcmName[] = "20200101_120100_N.avi";
constexpr char kLongName[] = "20200101_120200_N.avi";

bool RunFfmpeg(const QStringList& arguments)
{
    return test::RunTool("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
}

// A card holding the numbered pictures twice (front with sound 0.3 s longer, and rear):
// with AAC and pictures decoded out of their display order in both streams, and with PCM,
// no reordering and every rear picture a key frame; and a 10 s recording of test pictures.
// Empty when something could not be made.
std::string MakeCard(const QString& folder)
{
    av_log_set_level(AV_LOG_ERROR);
    const QString sine = "sine=frequency=440:sample_rate=48000:duration=4.3";
    struct Source {
        const char* name;
        QStringList front, rear;
    };
    const Source sources[] = {
        {kAacName,
         {"-f", "lavfi", "-i", NumberedPictures(false), "-f", "lavfi", "-i", sine, "-c:v",
          "libx264", "-crf", "10", "-g", "10", "-bf", "2", "-c:a", "aac", folder + "/a-front.mp4"},
         {"-f", "lavfi", "-i", NumberedPictures(true), "-c:v", "libx264", "-crf", "10", "-g", "10",
          "-bf", "2", folder + "/a-rear.mp4"}},
        {kPcmName,
         {"-f", "lavfi", "-i", NumberedPictures(false), "-f", "lavfi", "-i", sine, "-c:v",
          "libx264", "-crf", "10", "-g", "10", "-bf", "0", "-c:a", "pcm_s16le",
          folder + "/p-front.mov"},
         {"-f", "lavfi", "-i", NumberedPictures(true), "-c:v", "libx264", "-crf", "10", "-g", "1",
          "-bf", "0", folder + "/p-rear.mov"}},
    };
    const std::string card = (folder + "/card").toStdString();
    QDir().mkpath(QString::fromStdString(card));
    if (!kuv::CreateUnpaddedStore(card, 8).empty())
        return {};
    for (const Source& s : sources) {
        if (!RunFfmpeg(s.front) || !RunFfmpeg(s.rear))
            return {};
        kuvcard::ImportSpec request;
        request.name = s.name;
        request.front = s.front.last().toStdString();
        request.rear = s.rear.last().toStdString();
        kuv::Recording recording;
        std::string note;
        if (!kuvcard::ImportRecording(request, recording, note).empty() ||
            !kuv::AddRecording(card, recording).empty())
            return {};
    }
    // The long one is encoded by the ffmpeg tool too: an encoder's threads inside the test
    // process would hide the order of its memory from the thread checker.
    const QString longFront = folder + "/l-front.mp4", longRear = folder + "/l-rear.mp4";
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x96:r=10:d=10", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=16000:duration=10", "-c:v", "libx264", "-g",
                    "10", "-c:a", "aac", longFront}) ||
        !RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=128x72:r=10:d=10", "-c:v", "libx264", "-g",
                    "10", longRear}))
        return {};
    kuvcard::ImportSpec request;
    request.name = kLongName;
    request.front = longFront.toStdString();
    request.rear = longRear.toStdString();
    kuv::Recording recording;
    std::string note;
    if (!kuvcard::ImportRecording(request, recording, note).empty() ||
        !kuv::AddRecording(card, recording).empty())
        return {};
    return card;
}

// Descriptors of this process open on a file under folder.
int DescriptorsUnder(const std::string& folder)
{
    int n = 0;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        n += QFile::symLinkTarget(fds.filePath(fd)).startsWith(QString::fromStdString(folder));
    return n;
}

class CardSource : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        s_card = new std::string(MakeCard(s_dir->path()));
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        delete s_dir;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_card->empty());
        ASSERT_TRUE(m_kuv.Load(test::ProgramDir().toStdString()));
        ASSERT_TRUE(m_kuv.HasRecordingCalls());
        ASSERT_EQ(m_kuv.Open(s_card->c_str()), 1);
    }

    static QTemporaryDir* s_dir;
    static std::string* s_card;
    KuvBinding m_kuv;
};

QTemporaryDir* CardSource::s_dir = nullptr;
std::string* CardSource::s_card = nullptr;

struct RecordingCase {
    const char* name;
    bool aac;
};

// The evidence still of each channel decoded from the card at a moment: the picture on
// screen then (between key frames too, the last one past the pictures' end), at the
// stream's own size; the sound stream, unused, does not stop the decode.
TEST_F(CardSource, StillsDecodeFromTheCardAtTheMoment)
{
    for (const RecordingCase& c : {RecordingCase{kAacName, true}, RecordingCase{kPcmName, false}}) {
        SCOPED_TRACE(c.name);
        const MediaSource source = CardMediaSource(m_kuv, c.name);
        ASSERT_TRUE(source.IsCard());
        std::vector<QSize> sizes;
        for (const PacketStream& s : source.Packets()->Streams())
            if (s.kind == PacketStream::Kind::Video)
                sizes.emplace_back(s.width, s.height);
        ASSERT_EQ(sizes.size(), 2u);
        for (const auto& [ms, picture] :
             {std::pair(0, 0), std::pair(1250, 12), std::pair(2349, 23), std::pair(4200, 39)}) {
            SCOPED_TRACE(ms);
            const QImage front = DecodeFrameAt(source, 0, ms);
            const QImage rear = DecodeFrameAt(source, 1, ms);
            ASSERT_EQ(front.size(), sizes[0]);
            ASSERT_EQ(rear.size(), sizes[1]);
            EXPECT_EQ(PictureNumber(front, false), picture);
            EXPECT_EQ(PictureNumber(rear, true), picture);
        }
        EXPECT_TRUE(DecodeFrameAt(source, 2, 0).isNull());
    }
    EXPECT_EQ(DescriptorsUnder(*s_card), 0);
}

TEST_F(CardSource, PlaysTheRecordingFromTheCardPictureForPicture)
{
    for (const RecordingCase& c : {RecordingCase{kAacName, true}, RecordingCase{kPcmName, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> gsensor(KUV_TELEMETRY_BUFFER, 0xAA), gps(KUV_TELEMETRY_BUFFER, 0xAA);
        const MediaSource source = CardMediaSource(m_kuv, c.name, gsensor.data(), gps.data());
        ASSERT_TRUE(source.IsCard());
        // Imported without telemetry: both buffers are zero, as the copy's open leaves them.
        EXPECT_EQ(gsensor, std::vector<uint8_t>(KUV_TELEMETRY_BUFFER, 0));
        EXPECT_EQ(gps, std::vector<uint8_t>(KUV_TELEMETRY_BUFFER, 0));

        PlayerWindow w;
        int ends = 0;
        QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
        ASSERT_TRUE(w.OpenAndCue(source));
        EXPECT_EQ(w.player->GetVideoChannelCount(), 2);
        EXPECT_EQ(w.player->GetState(), Stopped);
        const QStringList names = w.player->GraphElementNames();
        EXPECT_TRUE(names.contains("QXStreamParseFilter"));
        EXPECT_TRUE(names.contains("DirectSound Audio Renderer"));
        EXPECT_EQ(names.contains("CoreAAC Decoder"), c.aac);
        EXPECT_NEAR(double(w.player->GetDurationMs()), 4300.0, 150.0);
        EXPECT_EQ(SettledOn(*w.player, 0), std::pair(0, 0));
        ASSERT_TRUE(w.player->Pause());

        // Seeks land on the picture whose time holds the position, on both channels, from
        // anywhere: forward, back, across key frames, the last picture.
        for (const auto& [ms, picture] :
             {std::pair(2345, 23), std::pair(1000, 10), std::pair(3950, 39), std::pair(620, 6),
              std::pair(50, 0)}) {
            SCOPED_TRACE(ms);
            const auto before = w.player->FramesDelivered(0);
            ASSERT_TRUE(w.player->SeekMs(ms));
            ASSERT_TRUE(w.Settle(before));
            EXPECT_EQ(SettledOn(*w.player, picture), std::pair(picture, picture));
        }
        // Frame steps, forward over a key frame and back.
        for (const auto& [direction, count, picture] :
             {std::tuple(+1, 12, 12), std::tuple(-1, 3, 9), std::tuple(+1, 1, 10)}) {
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(w.player->StepFrame(direction));
            EXPECT_EQ(SettledOn(*w.player, picture), std::pair(picture, picture));
        }
        // Paused, nothing of the card is open.
        EXPECT_EQ(DescriptorsUnder(*s_card), 0);

        // The sound plays along to the end.
        EXPECT_EQ(w.player->IsSoundMuted(), std::optional<bool>(false));
        ASSERT_TRUE(w.player->SeekMs(3400));
        ASSERT_TRUE(w.player->Play());
        ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 10000));
        EXPECT_EQ(w.player->GetPositionMs(), w.player->GetDurationMs());
        EXPECT_TRUE(w.player->StopAndClose());
        w.player->WaitRetired();
        EXPECT_EQ(DescriptorsUnder(*s_card), 0);
    }
}

struct LossCase {
    const char* label;
    // Done to the card's store file while the recording plays.
    void (*lose)(const std::string& store);
};

TEST_F(CardSource, AStoreThatGoesAwayWhilePlayingEndsTheRecording)
{
    const LossCase cases[] = {
        {"removed", [](const std::string& store) { QFile::remove(QString::fromStdString(store)); }},
        {"cut short",
         [](const std::string& store) {
             ASSERT_EQ(
                 ::truncate(store.c_str(), QFileInfo(QString::fromStdString(store)).size() / 3), 0);
         }},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A card of its own to lose.
        QTemporaryDir copy;
        const std::string store = copy.path().toStdString() + "/" + kuv::kStoreFileName;
        ASSERT_TRUE(QFile::copy(QString::fromStdString(*s_card + "/" + kuv::kStoreFileName),
                                QString::fromStdString(store)));
        KuvBinding kuv;
        ASSERT_TRUE(kuv.Load(test::ProgramDir().toStdString()));
        ASSERT_EQ(kuv.Open(copy.path().toUtf8().constData()), 1);
        const MediaSource source = CardMediaSource(kuv, kLongName);
        ASSERT_TRUE(source.IsCard());

        PlayerWindow w;
        int ends = 0;
        QObject::connect(w.player.get(), &MediaPlayer::endReached, [&] { ++ends; });
        ASSERT_TRUE(w.OpenAndCue(source));
        const std::uint64_t duration = w.player->GetDurationMs();
        ASSERT_GT(duration, 9000u);
        c.lose(store);
        ASSERT_TRUE(w.player->Play());
        // The reads ahead of the pictures fail within a few seconds: the recording ends
        // there, as at its end, long before its 10 s are played.
        std::uint64_t last = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                if (ends == 0)
                    last = w.player->GetPositionMs();
                return ends > 0;
            },
            9000));
        EXPECT_LT(last, duration - 3000);
        EXPECT_EQ(w.player->GetPositionMs(), duration);
        EXPECT_TRUE(w.player->StopAndClose());
        w.player->WaitRetired();
    }
}

// The card's packets, counting the reads.
class CountedPackets : public RecordingPackets
{
public:
    explicit CountedPackets(std::shared_ptr<const RecordingPackets> inner)
        : m_inner(std::move(inner))
    {
    }
    const std::vector<PacketStream>& Streams() const override { return m_inner->Streams(); }
    const std::vector<PacketEntry>& Packets() const override { return m_inner->Packets(); }
    bool ReadPacket(std::size_t index, std::uint8_t* out) const override
    {
        ++reads;
        return m_inner->ReadPacket(index, out);
    }
    mutable std::atomic<int> reads{0};

private:
    std::shared_ptr<const RecordingPackets> m_inner;
};

void LinkToSink(GstElement* source, GstPad* pad, gpointer pipeline)
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* in = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    (void)source;
}

// A source told to stop reading (its graph is being taken down) reads nothing more: each
// stream ends at its next request, where a playing one reads on for the recording's 10 s.
TEST_F(CardSource, ASourceToldToStopReadingReadsNothingMore)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "told to stop" : "reading on");
        const MediaSource card = CardMediaSource(m_kuv, kLongName);
        ASSERT_TRUE(card.IsCard());
        auto packets = std::make_shared<CountedPackets>(card.Packets());
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* source = MakeCardSource(packets);
        ASSERT_NE(source, nullptr);
        gst_bin_add(GST_BIN(pipeline), source);
        g_signal_connect(source, "pad-added", G_CALLBACK(LinkToSink), pipeline);
        ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
        ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
                  GST_STATE_CHANGE_SUCCESS);
        if (stop)
            StopCardReads(source);
        const int before = packets->reads.load();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* end = gst_bus_timed_pop_filtered(
            bus, 2 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const int after = packets->reads.load();
        if (stop) {
            ASSERT_NE(end, nullptr) << "the streams did not end";
            EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
            EXPECT_LE(after - before, int(card.Packets()->Streams().size()))
                << "at most the reads under way when told";
        } else {
            EXPECT_EQ(end, nullptr) << "a 10 s recording ended within 2 s";
            EXPECT_GT(after - before, 30) << "two seconds of pictures read";
        }
        if (end)
            gst_message_unref(end);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

TEST_F(CardSource, ACardRecordingsStandbyIsTakenOverByItsOpen)
{
    PlayerWindow w;
    ASSERT_TRUE(w.OpenAndCue(CardMediaSource(m_kuv, kLongName)));
    ASSERT_TRUE(w.player->Play());
    ASSERT_TRUE(w.player->PrepareStandby(CardMediaSource(m_kuv, kAacName), 0, -1));
    ASSERT_TRUE(WaitFor([&] { return w.player->StandbyReady(); }));
    w.player->StopAndClose();
    // Opened again by name (another object over the same recording): the standby takes over.
    ASSERT_TRUE(w.player->Open(CardMediaSource(m_kuv, kAacName), 0, -1));
    EXPECT_EQ(w.player->StandbyTakeovers(), 1);
    EXPECT_EQ(Shown(*w.player), std::pair(0, 0));

    // The same name on another card (a card handed over) is another recording: its open
    // never takes the first card's standby over.
    const QString other = s_dir->path() + "/other-card";
    ASSERT_TRUE(test::RunTool("cp", {"-a", QString::fromStdString(*s_card), other}));
    KuvBinding otherKuv;
    ASSERT_TRUE(otherKuv.Load(test::ProgramDir().toStdString()));
    ASSERT_EQ(otherKuv.Open(QFile::encodeName(other).constData()), 1);
    const MediaSource first = CardMediaSource(m_kuv, kAacName);
    const MediaSource second = CardMediaSource(otherKuv, kAacName);
    ASSERT_TRUE(second.IsCard());
    EXPECT_FALSE(first.SameRecording(second));
    ASSERT_TRUE(w.player->PrepareStandby(first, 0, -1));
    ASSERT_TRUE(WaitFor([&] { return w.player->StandbyReady(); }));
    ASSERT_TRUE(w.player->Open(second, 0, -1));
    EXPECT_EQ(w.player->StandbyTakeovers(), 1);
    EXPECT_EQ(Shown(*w.player), std::pair(0, 0));

    // Whatever the library refuses gives an empty source, which the player does not open.
    for (const char* name : {"../20200101_120000_N.avi", "20991231_000000_N.avi", ""}) {
        const MediaSource refused = CardMediaSource(m_kuv, name);
        EXPECT_TRUE(refused.IsEmpty()) << name;
        EXPECT_FALSE(w.player->Open(refused, 0, -1)) << name;
    }
}

} // namespace
} // namespace tovra
