/*
 * Holds what the check and the export of a clip share: the job's stop, failure and progress state,
 * and the helpers that turn a recording's packets into cuts, times and MP4 set-up. A PieceReader
 * must be opened first; VideoStream or SoundStream then picks a stream, and CutAtKeys gives packet
 * indexes for ReadPacket and times in the stream's own ticks, which FromStream turns into
 * microseconds. One error text serves the whole job: once it is set, Stopped() is true and the
 * loops that poll it end.
 */
#include "clip/clipjob.h"

#include "base/cameraclock.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace tovra::clip
{

// A cancel is remembered even if the flag is cleared later, and its text replaces an earlier
// error.
bool Job::Stopped()
{
    if (request.cancel && request.cancel->load()) {
        cancelled = true;
        error = "the export was cancelled";
    }
    return cancelled || !error.empty();
}

// The false result lets a caller fail and return in one statement.
bool Job::Fail(ClipFault why, const std::string& recording, std::string text)
{
    fault = why;
    faultRecording = recording;
    error = std::move(text);
    return false;
}

// Maps the written time onto what the check left over: with checkShare 0.4 and half of plannedUs
// done, the share is 0.4 + 0.6 * 0.5 = 0.7.
void Job::Progress(int64_t doneUs)
{
    if (!request.progress || plannedUs <= 0)
        return;
    const double done = std::clamp(double(doneUs) / double(plannedUs), 0.0, 1.0);
    CheckProgress(1.0);
    // Whole thousandths, so that the caller is not called for every packet.
    const double share = std::floor((checkShare + (1 - checkShare) * done) * 1000) / 1000;
    // CheckProgress uses the same shown value, so the caller never sees a share repeated or going
    // back.
    if (share > shown) {
        shown = share;
        request.progress(share);
    }
}

void Job::CheckProgress(double checkedShare)
{
    if (!request.progress)
        return;
    const double share = std::floor(checkShare * std::clamp(checkedShare, 0.0, 1.0) * 1000) / 1000;
    if (share > shown) {
        shown = share;
        request.progress(share);
    }
}

// The first match, or -1, which must be tested before it is used as an index. Callers pass 0 for
// the front camera and 1 for the rear.
int VideoStream(const PieceReader& reader, int channel)
{
    const auto& streams = reader.Streams();
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].kind == PacketStream::Kind::Video && streams[i].channel == channel)
            return int(i);
    return -1;
}

int SoundStream(const PieceReader& reader)
{
    const auto& streams = reader.Streams();
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].kind == PacketStream::Kind::Audio)
            return int(i);
    return -1;
}

// The start moves along the key frames up to the last one at or before fromPts; the end is the
// first later one at or after toPts. With keys at 0, 30, 60 and 90, a stretch of 40 to 70 gives 30
// to 90, the packet at 90 left out.
KeyCut CutAtKeys(const PieceReader& reader, int stream, int64_t fromPts, int64_t toPts)
{
    KeyCut cut;
    const auto& packets = reader.Packets();
    size_t start = packets.size(), end = packets.size();
    bool started = false;
    for (size_t i = 0; i < packets.size(); ++i) {
        const auto& p = packets[i];
        if (p.stream != stream || !p.key)
            continue;
        if (!started && p.pts <= fromPts) {
            start = i;
        } else if (start == packets.size()) {
            // This key frame is not held against toPts, so a stretch that ends before it still
            // gets a cut.
            start = i; // no key frame before the start: the first one
            started = true;
        } else {
            started = true;
            if (p.pts >= toPts) {
                end = i;
                break;
            }
        }
    }
    if (start == packets.size())
        return cut;
    cut.startPts = packets[start].pts;
    cut.endPts = cut.startPts;
    int64_t frame = 0; // the shortest gap between two pictures, for a packet without duration
    int64_t previous = INT64_MIN;
    for (size_t i = start; i < end; ++i) {
        const auto& p = packets[i];
        if (p.stream != stream)
            continue;
        cut.packets.push_back(i);
        // Steps are taken from dts, since pts can go back where pictures are stored out of showing
        // order.
        if (previous != INT64_MIN && p.dts > previous && (frame == 0 || p.dts - previous < frame))
            frame = p.dts - previous;
        previous = p.dts;
    }
    if (end < packets.size()) {
        cut.endPts = packets[end].pts;
    } else {
        // For the same reason the last packet need not be shown last, so the latest end of them
        // all is taken.
        for (size_t i : cut.packets) {
            const auto& p = packets[i];
            cut.endPts =
                std::max(cut.endPts, p.pts + (p.duration > 0 ? int64_t(p.duration) : frame));
        }
    }
    return cut;
}

// The shortest step between pictures, so a gap in the recording does not lower the rate; a
// thirtieth of a second where no step can be measured.
int64_t FrameUs(const PieceReader& reader, int stream)
{
    int64_t best = 0, previous = INT64_MIN;
    for (const auto& p : reader.Packets()) {
        if (p.stream != stream)
            continue;
        if (previous != INT64_MIN && p.dts > previous) {
            const int64_t d = FromStream(reader.Streams()[size_t(stream)], p.dts - previous);
            if (d > 0 && (best == 0 || d < best))
                best = d;
        }
        previous = p.dts;
    }
    return best > 0 ? best : kMicros / 30;
}

bool ReadPacket(const PieceReader& reader, size_t index, std::vector<uint8_t>& out,
                std::string& error)
{
    // The reader writes straight into out, so it must have the packet's full size first.
    out.resize(reader.Packets()[index].size);
    if (!reader.ReadPacket(index, out.data())) {
        error = "the recording " + reader.Name() + " cannot be read: a packet is damaged";
        return false;
    }
    return true;
}

// Rounds to the nearest tick: at 1/90000, 33367 us gives 3003 ticks, and FromStream turns 3003
// back into 33367.
int64_t ToStream(const PacketStream& s, int64_t us)
{
    return av_rescale_q(us, AVRational{1, int(kMicros)},
                        AVRational{int(s.timeBaseNum), int(s.timeBaseDen)});
}

int64_t FromStream(const PacketStream& s, int64_t ticks)
{
    return av_rescale_q(ticks, AVRational{int(s.timeBaseNum), int(s.timeBaseDen)},
                        AVRational{1, int(kMicros)});
}

bool PieceReader::Open(const Job& job, const Piece& piece, std::string& error)
{
    return Open(*job.request.card, piece.recording, error);
}

bool PieceReader::Open(const CardSeam& card, const ListedRecording& recording, std::string& error)
{
    m_name = recording.name;
    m_opened = card.Open(recording);
    if (m_opened.packets)
        return true;
    // After a failed opening the fault is thus never None, and CheckPieces can tell a missing card
    // from an unreadable recording.
    if (m_opened.fault == OpenedRecording::Fault::None)
        m_opened.fault = OpenedRecording::Fault::Unreadable;
    error = "the recording " + m_name +
            " cannot be read: " + (m_opened.problem.empty() ? "it is damaged" : m_opened.problem);
    return false;
}

void FillParameters(const PacketStream& s, AVCodecParameters* par)
{
    if (s.kind == PacketStream::Kind::Video) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_H264;
        par->width = s.width;
        par->height = s.height;
        par->format = AV_PIX_FMT_YUV420P;
    } else {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id =
            s.codec == PacketStream::Codec::Aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE;
        par->sample_rate = int(s.sampleRate);
        av_channel_layout_default(&par->ch_layout, std::max(1, int(s.audioChannels)));
        if (s.codec == PacketStream::Codec::Aac)
            par->frame_size = 1024;
        if (s.codec == PacketStream::Codec::PcmS16le) {
            par->format = AV_SAMPLE_FMT_S16;
            par->bits_per_coded_sample = 16;
        }
    }
    par->bit_rate = s.bitRate;
    // Set-up left from an earlier use is freed first. The new block comes from FFmpeg's allocator
    // because avcodec_parameters_free releases it, and the zeroed padding, which FFmpeg's readers
    // require, is not counted in extradata_size.
    av_freep(&par->extradata);
    par->extradata_size = 0;
    if (!s.setup.empty()) {
        par->extradata =
            static_cast<uint8_t*>(av_mallocz(s.setup.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par->extradata) {
            std::copy(s.setup.begin(), s.setup.end(), par->extradata);
            par->extradata_size = int(s.setup.size());
        }
    }
}

// job.firstMs must be set before the call, as both the creation time and the recording's start are
// worked out from it.
std::map<std::string, std::string> StartMetadata(const Job& job, const PieceReader& reader,
                                                 int64_t atUs)
{
    std::map<std::string, std::string> m;
    const ClipRequest& r = job.request;
    // The reader's recording starts atUs before the clip's first picture.
    const int64_t startSeconds = (job.firstMs - atUs / 1000) / 1000;
    const std::optional<int> learnt = base::LearnUtcOffsetMinutes(startSeconds, reader.Gps());
    // The request's offset counts as set only with its flag, but is handed over as the last value
    // either way.
    const int offset = base::ResolveUtcOffsetMinutes(
        r.cameraUtcOffsetSet ? std::optional<int>(r.cameraUtcOffsetMinutes) : std::nullopt, learnt,
        r.cameraUtcOffsetMinutes);
    m["creation_time"] = CreationTimeText(job.firstMs, int64_t(offset) * 60000);
    std::optional<Fix> fix = FixAt(reader.Gps(), atUs / 1000);
    // With no fix at the first picture the next later one gives the place; with none at all the
    // location entries are left out.
    if (!fix) {
        const auto later = FixesWithin(reader.Gps(), atUs / 1000, INT64_MAX);
        if (!later.empty())
            fix = later.front();
    }
    if (fix) {
        const std::string position = Iso6709(fix->latitude, fix->longitude);
        m["location"] = position;
        m["com.apple.quicktime.location.ISO6709"] = position;
    }
    return m;
}

} // namespace tovra::clip
