/*
 * Indexes one channel's H.264 packets in decode order for the decoder and in shown order for
 * callers, and turns picture numbers into BGR images. Open builds both lists and the decoder. Read
 * looks for the picture's group among the kept ones and otherwise has DecodeGroup run the whole
 * group through Send and Receive. Reads share the decoder, scaler and byte buffer, so they must
 * not overlap. PictureTimes lists the same packets by time, so an index from PictureAtTime fits
 * Read.
 */
#include "app/recordingpictures.h"

#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace tovra
{

namespace
{

// Groups decoded and kept: the tracker walking back over a group boundary needs the group
// before as well as the one it is in.
constexpr size_t kKeptGroups = 2;

// PictureTimes and Open both choose their stream here, which keeps their picture numbers in step;
// the first match wins.
int StreamOf(const RecordingPackets& packets, int channel)
{
    const auto& streams = packets.Streams();
    for (size_t s = 0; s < streams.size(); ++s)
        if (streams[s].kind == PacketStream::Kind::Video &&
            streams[s].codec == PacketStream::Codec::H264 && streams[s].channel == channel)
            return int(s);
    return -1;
}

// Multiplies before dividing to keep the fractions: 3003 ticks at 1/90000 give 3003000 / 90000 =
// 33 ms, truncated.
int64_t ToMs(const PacketStream& stream, int64_t ticks)
{
    if (stream.timeBaseDen <= 0)
        return 0;
    return ticks * stream.timeBaseNum * 1000 / stream.timeBaseDen;
}

} // namespace

std::vector<int64_t> PictureTimes(const RecordingPackets& packets, int channel)
{
    const int stream = StreamOf(packets, channel);
    std::vector<int64_t> times;
    if (stream < 0)
        return times;
    for (const PacketEntry& p : packets.Packets())
        if (p.stream == stream)
            times.push_back(ToMs(packets.Streams()[size_t(stream)], p.pts));
    std::sort(times.begin(), times.end());
    return times;
}

int PictureAtTime(const std::vector<int64_t>& times, int64_t ms)
{
    if (times.empty())
        return -1;
    // With times 0, 33 and 66, a ms of 40 finds 66 as the first later time and gives 1; 33 also
    // gives 1, and 100 gives 2.
    const auto after = std::upper_bound(times.begin(), times.end(), ms);
    return after == times.begin() ? 0 : int(after - times.begin()) - 1;
}

std::unique_ptr<RecordingPictures>
RecordingPictures::Open(std::shared_ptr<const RecordingPackets> packets, int channel)
{
    if (!packets)
        return nullptr;
    const int stream = StreamOf(*packets, channel);
    if (stream < 0)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return nullptr;
    std::unique_ptr<RecordingPictures> pictures(new RecordingPictures);
    pictures->m_stream = packets->Streams()[size_t(stream)];
    const auto& all = packets->Packets();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].stream != stream)
            continue;
        // The first packet opens a group even when it is not a key picture, so each picture gets a
        // valid group number. Key pictures at entries 0, 30 and 60 put entry 45 in group 1.
        if (all[i].key || pictures->m_groupStarts.empty())
            pictures->m_groupStarts.push_back(pictures->m_entries.size());
        const int group = int(pictures->m_groupStarts.size()) - 1;
        pictures->m_pictures.push_back(Picture{pictures->m_entries.size(), all[i].pts, group});
        pictures->m_entries.push_back(i);
    }
    std::stable_sort(pictures->m_pictures.begin(), pictures->m_pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.pts < b.pts; });
    pictures->m_decoder = avcodec_alloc_context3(codec);
    if (!pictures->m_decoder)
        return nullptr;
    pictures->m_decoder->thread_count = 2;
    pictures->m_decoder->pkt_timebase =
        AVRational{int(pictures->m_stream.timeBaseNum), int(pictures->m_stream.timeBaseDen)};
    if (avcodec_open2(pictures->m_decoder, codec, nullptr) < 0)
        return nullptr;
    pictures->m_packets = std::move(packets);
    return pictures;
}

RecordingPictures::~RecordingPictures()
{
    // Both calls accept null, which is what an object still holds when Open failed early or
    // nothing was decoded.
    sws_freeContext(m_scaler);
    avcodec_free_context(&m_decoder);
}

int64_t RecordingPictures::TimeMs(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    return ToMs(m_stream, m_pictures[size_t(index)].pts);
}

bool RecordingPictures::Read(int index, cv::Mat& picture)
{
    if (index < 0 || index >= Count())
        return false;
    const int group = m_pictures[size_t(index)].group;
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [group](const Group& g) { return g.index == group; });
    // DecodeGroup drops groups at the front and adds at the back, so the iterator is taken anew. A
    // group that gave no picture stays kept, and later reads of it fail below without another
    // decode.
    if (kept == m_kept.end()) {
        if (!DecodeGroup(group))
            return false;
        kept = m_kept.end() - 1;
    }
    // A group's pictures in shown order are a run of the shown order: a picture's place in
    // it is its distance from the group's first.
    const int at = index - kept->first;
    if (at < 0 || at >= int(kept->pictures.size()) || kept->pictures[size_t(at)].empty())
        return false;
    kept->pictures[size_t(at)].copyTo(picture);
    return true;
}

bool RecordingPictures::Send(size_t entry, bool first)
{
    const size_t index = m_entries[entry];
    const PacketEntry& p = m_packets->Packets()[index];
    const size_t setup = first ? m_stream.setup.size() : 0;
    // With 40 setup bytes and a 5000-byte packet, the packet lands at offset 40 and 5040 bytes are
    // sent. FFmpeg's readers may run past the end, so padding follows, zeroed because the reused
    // buffer can hold old bytes.
    m_bytes.resize(setup + p.size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::fill(m_bytes.end() - AV_INPUT_BUFFER_PADDING_SIZE, m_bytes.end(), uint8_t(0));
    // The parameter sets go ahead of a group's first picture, so that a group decodes alone.
    std::copy(m_stream.setup.begin(), m_stream.setup.begin() + long(setup), m_bytes.begin());
    if (!m_packets->ReadPacket(index, m_bytes.data() + setup))
        return false;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return false;
    // The packet has no buffer of its own, so FFmpeg copies the data when it is sent: m_bytes can
    // be refilled for the next packet, and av_packet_free leaves it alone.
    pkt->data = m_bytes.data();
    pkt->size = int(setup + p.size);
    pkt->pts = p.pts;
    pkt->dts = p.dts;
    if (p.key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    const int err = avcodec_send_packet(m_decoder, pkt);
    av_packet_free(&pkt);
    return err >= 0 || err == AVERROR(EAGAIN);
}

void RecordingPictures::Receive(std::vector<cv::Mat>& pictures)
{
    const Group& group = m_kept.back();
    AVFrame* frame = av_frame_alloc();
    while (frame && avcodec_receive_frame(m_decoder, frame) >= 0) {
        const int64_t pts = frame->best_effort_timestamp;
        // Frames can leave the decoder several packets late, so the timestamp decides which
        // picture this is, not the packet just sent. In a group whose first is 30, a match at
        // index 34 fills slot 4; a frame that falls outside the group is dropped.
        const auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), pts,
                                         [](const Picture& a, int64_t t) { return a.pts < t; });
        const int at = int(it - m_pictures.begin()) - group.first;
        if (it != m_pictures.end() && it->pts == pts && at >= 0 && at < int(pictures.size())) {
            // Source and target have the same size, so only the pixel format is converted. The
            // context is reused until the size or format changes.
            m_scaler = sws_getCachedContext(
                m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
            if (m_scaler) {
                cv::Mat bgr(frame->height, frame->width, CV_8UC3);
                uint8_t* out[1] = {bgr.data};
                const int outStride[1] = {int(bgr.step)};
                sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, out, outStride);
                pictures[size_t(at)] = std::move(bgr);
            }
        }
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

bool RecordingPictures::DecodeGroup(int group)
{
    const size_t begin = m_groupStarts[size_t(group)];
    const size_t end = size_t(group) + 1 < m_groupStarts.size() ? m_groupStarts[size_t(group) + 1]
                                                                : m_entries.size();
    // The group's first and last picture in shown order.
    int first = Count();
    int last = -1;
    // Shown order can differ from decode order, so the range comes from m_pictures and not from
    // begin and end.
    for (int i = 0; i < Count(); ++i)
        if (m_pictures[size_t(i)].group == group) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    if (last < first)
        return false;
    // The group decoded longest ago goes, even if it was read since.
    if (m_kept.size() >= kKeptGroups)
        m_kept.pop_front();
    // Pushed before decoding because Receive takes the group's first index from the back of
    // m_kept.
    m_kept.push_back(Group{group, {}, first});
    std::vector<cv::Mat> pictures(size_t(last - first + 1));
    avcodec_flush_buffers(m_decoder);
    for (size_t e = begin; e < end; ++e) {
        // A failed Send ends the group early; pictures that came out before it are still kept.
        if (!Send(e, e == begin))
            break;
        Receive(pictures);
    }
    // A null packet starts draining: pictures held back for reordering or by the decoder's threads
    // come out in the next Receive. After that the decoder takes packets again only once flushed.
    avcodec_send_packet(m_decoder, nullptr);
    Receive(pictures);
    avcodec_flush_buffers(m_decoder);
    m_kept.back().pictures = std::move(pictures);
    return std::any_of(m_kept.back().pictures.begin(), m_kept.back().pictures.end(),
                       [](const cv::Mat& m) { return !m.empty(); });
}

} // namespace tovra
