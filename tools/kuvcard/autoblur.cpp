/*
 * Builds one set of blur boxes per recording, from box files and, on request, from a detector run
 * over decoded pictures. BlurSets merges both sources in a map keyed by recording name and fills
 * the caller's list only at the end. For the detector, RecordingPictures decodes one camera's
 * packets forward from a key frame and keeps the newest pictures, so its reads work best in rising
 * order. Its indexes count from the start of the stretch and are shifted by first() before they
 * are merged.
 */
#include "tools/kuvcard/autoblur.h"

#include "clip/clipjob.h"
#include "clip/clipplan.h"
#include "privacy/boxfile.h"
#include "privacy/detector.h"
#include "privacy/findtargets.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

namespace tovra::kuvcard
{

namespace
{

// Pictures kept behind the newest decoded one: more than the detector's hold looks back.
constexpr size_t kKept = 24;

} // namespace

// The decoder, the next packet, the drained flag and the kept pictures describe one position in
// the stream. They must be reset together, as Restart does.
struct RecordingPictures::State {
    clip::PieceReader reader;
    int stream = -1;
    std::vector<size_t> packets; // the camera's packets from the key frame before the start
    std::vector<int64_t> pts;    // the shown pictures' times in display order
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    size_t next = 0;                          // the next packet to send
    bool drained = false;                     // the decoder was sent its end
    std::deque<std::pair<int, cv::Mat>> kept; // the newest decoded pictures by index
    std::vector<uint8_t> bytes, i420;

    ~State()
    {
        avcodec_free_context(&dec);
        av_frame_free(&frame);
    }

    // Puts a fresh decoder in front of the first packet. Open uses it for the first start and Read
    // for going back; the packet list and the picture times stay as they are.
    bool Restart()
    {
        avcodec_free_context(&dec);
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!dec)
            return false;
        AVCodecParameters* par = avcodec_parameters_alloc();
        clip::FillParameters(reader.Streams()[size_t(stream)], par);
        avcodec_parameters_to_context(dec, par);
        avcodec_parameters_free(&par);
        // Zero lets FFmpeg choose the number of threads. Pictures may then come out several
        // packets late, which the receive loop and the final drain allow for.
        dec->thread_count = 0;
        if (avcodec_open2(dec, codec, nullptr) < 0)
            return false;
        next = 0;
        drained = false;
        kept.clear();
        return true;
    }

    // Finds a time by exact match in the sorted list: with times 3000 and 6000, 6000 gives 1 and
    // 4500 gives -1. Pictures decoded only to reach the start get -1 as well.
    int IndexOf(int64_t ts) const
    {
        const auto it = std::lower_bound(pts.begin(), pts.end(), ts);
        return it != pts.end() && *it == ts ? int(it - pts.begin()) : -1;
    }

    // Decodes on until a picture at or past index is kept; false at the end.
    bool DecodeUpTo(int index)
    {
        // Stops at the first kept picture at or past the index. If the wanted one was damaged, a
        // later one ends the loop and Read then reports that it has none.
        while (kept.empty() || kept.back().first < index) {
            // Finished pictures are taken out before more input is sent, so the decoder has room
            // for the next packet.
            const int got = avcodec_receive_frame(dec, frame);
            if (got == 0) {
                Keep();
                continue;
            }
            if (got == AVERROR_EOF || (got != AVERROR(EAGAIN)))
                return false;
            if (next < packets.size()) {
                const size_t index = packets[next++];
                const PacketEntry& p = reader.Packets()[index];
                std::string damaged;
                // A damaged picture is skipped; the decoder goes on from what it has.
                if (!clip::ReadPacket(reader, index, bytes, damaged))
                    continue;
                // The packet only borrows the buffer and holds no reference of its own, so FFmpeg
                // copies the data when it is sent and the buffer can be reused for the next
                // packet.
                AVPacket* pkt = av_packet_alloc();
                pkt->data = bytes.data();
                pkt->size = int(bytes.size());
                pkt->pts = p.pts;
                pkt->dts = p.dts;
                avcodec_send_packet(dec, pkt);
                pkt->data = nullptr;
                pkt->size = 0;
                av_packet_free(&pkt);
            } else if (!drained) {
                drained = true;
                // A null packet tells the decoder that the input has ended. It then gives out the
                // pictures it still holds back, and after them the end of file that stops the
                // loop.
                avcodec_send_packet(dec, nullptr);
            } else {
                return false;
            }
        }
        return true;
    }

    void Keep()
    {
        const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                               ? frame->best_effort_timestamp
                               : frame->pts;
        // The index comes from the picture's time and not from a count, so a skipped packet does
        // not shift the pictures after it.
        const int index = IndexOf(ts);
        if (index < 0 ||
            (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)) {
            av_frame_unref(frame);
            return;
        }
        const int w = frame->width, h = frame->height;
        // Packs the three planes without line padding, the layout the conversion below expects:
        // 640x360 becomes 540 rows of 640 bytes, 360 of luma and 180 holding both chroma planes.
        i420.resize(size_t(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1)));
        av_image_copy_to_buffer(i420.data(), int(i420.size()), frame->data, frame->linesize,
                                AV_PIX_FMT_YUV420P, w, h, 1);
        av_frame_unref(frame);
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(h * 3 / 2, w, CV_8UC1, i420.data()), bgr, cv::COLOR_YUV2BGR_I420);
        // The converted picture has its own memory, so the next one may overwrite the I420 buffer.
        kept.emplace_back(index, std::move(bgr));
        if (kept.size() > kKept)
            kept.pop_front();
    }
};

RecordingPictures::RecordingPictures() : m_state(std::make_unique<State>()) {}
RecordingPictures::~RecordingPictures() = default;

std::unique_ptr<RecordingPictures> RecordingPictures::Open(const CardSeam& card,
                                                           const ListedRecording& recording,
                                                           int camera, int64_t fromMs, int64_t toMs,
                                                           std::string& error)
{
    std::unique_ptr<RecordingPictures> out(new RecordingPictures());
    State& s = *out->m_state;
    if (!s.reader.Open(card, recording, error))
        return nullptr;
    s.stream = clip::VideoStream(s.reader, camera);
    if (s.stream < 0) {
        error = recording.name + " has no picture of that camera";
        return nullptr;
    }
    const PacketStream& info = s.reader.Streams()[size_t(s.stream)];
    const clip::KeyCut cut = clip::CutAtKeys(
        s.reader, s.stream, clip::ToStream(info, fromMs * 1000), clip::ToStream(info, toMs * 1000));
    s.packets = cut.packets;
    std::vector<int64_t> all;
    for (size_t i = 0; i < s.reader.Packets().size(); ++i)
        if (s.reader.Packets()[i].stream == s.stream)
            all.push_back(s.reader.Packets()[i].pts);
    // Packets are stored in decoding order, which differs from display order when pictures refer
    // to later ones. The index and the binary search both need display order.
    std::sort(all.begin(), all.end());
    // The recording's picture index of the first one shown: those before it are decoded only
    // to reach it.
    const int64_t fromTicks = clip::ToStream(info, fromMs * 1000);
    const int64_t toTicks = clip::ToStream(info, toMs * 1000);
    // The start is included and the end is not. With pictures at 0, 33, 67 and 100 ms and a
    // stretch from 40 to 100, only 67 is kept and m_first becomes 2.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] < fromTicks || all[i] >= toTicks)
            continue;
        if (s.pts.empty())
            out->m_first = int(i);
        s.pts.push_back(all[i]);
    }
    s.frame = av_frame_alloc();
    if (s.pts.empty() || !s.frame || !s.Restart()) {
        error = recording.name + " has no pictures to search in the stretch";
        return nullptr;
    }
    return out;
}

int RecordingPictures::Count() const
{
    return int(m_state->pts.size());
}

// The index is not checked here: it must lie between 0 and Count() - 1.
int64_t RecordingPictures::TimeMs(int index) const
{
    const State& s = *m_state;
    return clip::FromStream(s.reader.Streams()[size_t(s.stream)], s.pts[size_t(index)]) / 1000;
}

bool RecordingPictures::Read(int index, cv::Mat& picture)
{
    State& s = *m_state;
    if (index < 0 || index >= Count())
        return false;
    // Only a picture older than the oldest kept needs a restart. With 10 to 33 kept, 12 is found
    // at once, while 9 decodes again from the key frame.
    if (!s.kept.empty() && index < s.kept.front().first && !s.Restart())
        return false;
    if (!s.DecodeUpTo(index))
        return false;
    for (const auto& [i, mat] : s.kept)
        if (i == index) {
            // This shares the pixels with the kept picture instead of copying them, so a caller
            // that wants to draw on it must clone it first.
            picture = mat;
            return true;
        }
    return false;
}

namespace
{

// Adds the tracks to the recording's set, which is created on first use; tracks already there
// stay.
void Merge(std::map<std::string, privacy::BoxSet>& sets, privacy::BoxSet set)
{
    privacy::BoxSet& into = sets[set.recording];
    into.recording = set.recording;
    for (privacy::BoxTrack& t : set.tracks)
        into.Add(std::move(t));
}

} // namespace

// Sets are appended to what the caller's list already holds, and on an error or a stop the list is
// left untouched.
std::string BlurSets(const clip::ClipRequest& request, const std::vector<std::string>& files,
                     bool automatic, std::vector<privacy::BoxSet>& sets)
{
    std::map<std::string, privacy::BoxSet> byName;
    for (const std::string& file : files) {
        privacy::BoxFileResult read = privacy::ReadBoxFile(file);
        if (!read.set)
            return "the box file " + file + " is refused: " + read.reason;
        if (read.set->recording.empty())
            return "the box file " + file + " names no recording";
        Merge(byName, std::move(*read.set));
    }
    std::string error;
    const std::vector<clip::Piece> pieces =
        clip::PlanPieces(*request.card, request.fromMs, request.toMs, error);
    // An unused set only brings a warning; it is still handed on with the others.
    for (const auto& [name, set] : byName) {
        const bool inStretch = std::any_of(pieces.begin(), pieces.end(), [&](const clip::Piece& p) {
            return p.recording.name == name;
        });
        if (!inStretch)
            std::fprintf(stderr,
                         "kuvcard: the boxes of %s are not used: it is not in the stretch\n",
                         name.c_str());
    }
    if (automatic) {
        privacy::Detector detector;
        if (!detector.Load())
            return std::string("the face and plate cascades cannot be loaded from ") +
                   privacy::kCascadeFolder + " (Debian's opencv-data)";
        const privacy::JobControl control{request.cancel, {}};
        // Where the detector's hold reaches past the share, the clip's own time still fits.
        constexpr int64_t kReachMs = 1000;
        for (const clip::Piece& piece : pieces) {
            for (int camera = 0; camera < 2; ++camera) {
                const bool shown = camera == 0 ? request.channels != clip::Channels::Rear
                                               : request.channels != clip::Channels::Front;
                if (!shown)
                    continue;
                std::string why;
                // The search reaches one second past the share on both sides: a share from 400 to
                // 5000 ms is searched from 0 to 6000.
                auto pictures = RecordingPictures::Open(
                    *request.card, piece.recording, camera,
                    std::max<int64_t>(0, piece.fromMs - kReachMs), piece.toMs + kReachMs, why);
                // A recording or camera the clip cannot show either: the clip says so itself.
                if (!pictures)
                    continue;
                const privacy::Channel channel =
                    camera ? privacy::Channel::Rear : privacy::Channel::Front;
                auto found = privacy::FindTargets(*pictures, channel, detector,
                                                  privacy::FindOptions{}, control);
                if (!found)
                    return "stopped";
                privacy::BoxSet set;
                set.recording = piece.recording.name;
                for (privacy::BoxTrack& t : *found) {
                    privacy::BoxTrack shifted = t;
                    shifted.channel = channel;
                    shifted.boxes.clear();
                    // Boxes found in the sequence are keyed again by the recording's picture
                    // index: with first() at 120, a box on picture 5 moves to 125.
                    for (const auto& [i, box] : t.boxes)
                        shifted.boxes[i + pictures->first()] = box;
                    set.tracks.push_back(std::move(shifted));
                }
                std::fprintf(stderr, "kuvcard: %s %s: %zu found\n", set.recording.c_str(),
                             camera ? "rear" : "front", set.tracks.size());
                Merge(byName, std::move(set));
            }
        }
    }
    // The map gives one set per recording, in order of name.
    for (auto& [name, set] : byName)
        sets.push_back(std::move(set));
    return {};
}

} // namespace tovra::kuvcard
