#include "kuv/avimux.h"

#include "kuv/crc32.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace tovra::kuv
{
namespace
{

// Packets are read through one window of the media section, refilled in large reads, so
// that copying a recording is a sequential read of the card.
constexpr size_t kReadWindow = 4u << 20;

class MediaWindow
{
public:
    explicit MediaWindow(const RecordingReader& reader) : m_reader(reader) {}
    // The checked bytes of a packet; null when unreadable or damaged.
    const uint8_t* Packet(const PacketInfo& p)
    {
        const uint64_t at = m_reader.MediaOffset() + p.offset;
        if (at < m_start || at + p.size > m_start + m_bytes.size()) {
            const uint64_t want = std::max<uint64_t>(kReadWindow, p.size);
            const uint64_t left = m_reader.Length() - std::min(at, m_reader.Length());
            m_bytes.resize(size_t(std::min(want, left)));
            m_start = at;
            if (m_bytes.size() < p.size ||
                !m_reader.ReadRange(at, m_bytes.data(), m_bytes.size())) {
                m_bytes.clear();
                return nullptr;
            }
        }
        const uint8_t* data = m_bytes.data() + (at - m_start);
        if (!ChecksumMatches(Crc32(data, p.size), p.crc))
            return nullptr;
        return data;
    }

private:
    const RecordingReader& m_reader;
    std::vector<uint8_t> m_bytes;
    uint64_t m_start = 0;
};

// A temporary file beside the final path, removed unless committed.
class TempFile
{
public:
    explicit TempFile(const std::string& finalPath) : m_final(finalPath)
    {
        const auto slash = finalPath.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
        const std::string name = finalPath.substr(folder.size());
        std::string pattern = folder + "." + name + ".XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        m_fd = ::mkostemp(buf.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            m_path = buf.data();
            ::fchmod(m_fd, 0644); // an ordinary file once renamed, not a private one
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    void CloseFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool Commit()
    {
        CloseFd();
        if (::rename(m_path.c_str(), m_final.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_final;
    std::string m_path;
    int m_fd = -1;
};

bool Stopping(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct OutputContext {
    AVFormatContext* ctx = nullptr;
    ~OutputContext()
    {
        if (ctx) {
            avio_closep(&ctx->pb);
            avformat_free_context(ctx);
        }
    }
};

bool AddStream(AVFormatContext* ctx, const StreamInfo& s)
{
    AVStream* st = avformat_new_stream(ctx, nullptr);
    if (!st)
        return false;
    AVCodecParameters* par = st->codecpar;
    st->time_base = AVRational{int(s.timeBaseNum), int(s.timeBaseDen)};
    if (s.kind == StreamKind::Video) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_H264;
        par->codec_tag = 0;
        par->width = s.width;
        par->height = s.height;
        st->avg_frame_rate = AVRational{int(s.timeBaseDen), int(s.timeBaseNum)};
        st->r_frame_rate = st->avg_frame_rate;
    } else {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->sample_rate = int(s.sampleRate);
        av_channel_layout_default(&par->ch_layout, s.audioChannels);
        if (s.codec == Codec::Aac) {
            par->codec_id = AV_CODEC_ID_AAC;
            par->frame_size = 1024;
        } else {
            par->codec_id = AV_CODEC_ID_PCM_S16LE;
            par->bits_per_coded_sample = 16;
            par->block_align = 2 * s.audioChannels;
        }
    }
    par->bit_rate = s.bitRate;
    if (!s.extradata.empty()) {
        par->extradata =
            static_cast<uint8_t*>(av_mallocz(s.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata)
            return false;
        std::copy(s.extradata.begin(), s.extradata.end(), par->extradata);
        par->extradata_size = int(s.extradata.size());
    }
    return true;
}

} // namespace

CopyResult WriteAvi(const RecordingReader& reader, const std::string& path,
                    const std::atomic<bool>* stop)
{
    if (reader.Header().type == kTypePhoto)
        return CopyResult::Failed;
    TempFile temp(path);
    if (!temp.Valid())
        return CopyResult::Failed;
    temp.CloseFd(); // libavformat opens the file by its name below

    OutputContext out;
    if (avformat_alloc_output_context2(&out.ctx, nullptr, "avi", temp.Path().c_str()) < 0)
        return CopyResult::Failed;
    // Front, rear, sound: the viewer takes the first video stream for the front channel.
    std::vector<int> order;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < reader.Streams().size(); ++i) {
            const auto& s = reader.Streams()[i];
            const int rank = s.kind == StreamKind::Audio ? 2 : s.channel;
            if (rank == pass)
                order.push_back(int(i));
        }
    std::vector<int> outIndex(reader.Streams().size(), -1);
    for (size_t k = 0; k < order.size(); ++k) {
        if (!AddStream(out.ctx, reader.Streams()[order[k]]))
            return CopyResult::Failed;
        outIndex[order[k]] = int(k);
    }
    if (avio_open(&out.ctx->pb, temp.Path().c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.ctx, nullptr) < 0)
        return CopyResult::Failed;

    MediaWindow window(reader);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return CopyResult::Failed;
    CopyResult result = CopyResult::Done;
    for (const auto& p : reader.Packets()) {
        if (Stopping(stop)) {
            result = CopyResult::Stopped;
            break;
        }
        const uint8_t* data = window.Packet(p);
        if (!data) {
            result = CopyResult::Failed;
            break;
        }
        const StreamInfo& s = reader.Streams()[p.stream];
        av_packet_unref(pkt);
        // The muxer copies the bytes out before av_write_frame returns, so the packet can
        // point into the read window.
        pkt->data = const_cast<uint8_t*>(data);
        pkt->size = int(p.size);
        pkt->stream_index = outIndex[p.stream];
        pkt->pts = p.pts;
        pkt->dts = p.dts;
        pkt->duration = p.duration;
        pkt->flags = (p.flags & kPacketKey) ? AV_PKT_FLAG_KEY : 0;
        av_packet_rescale_ts(pkt, AVRational{int(s.timeBaseNum), int(s.timeBaseDen)},
                             out.ctx->streams[pkt->stream_index]->time_base);
        if (av_write_frame(out.ctx, pkt) < 0) {
            result = CopyResult::Failed;
            break;
        }
    }
    pkt->data = nullptr;
    pkt->size = 0;
    av_packet_free(&pkt);
    if (result != CopyResult::Done)
        return result;
    if (av_write_trailer(out.ctx) < 0 || avio_closep(&out.ctx->pb) < 0)
        return CopyResult::Failed;
    if (Stopping(stop))
        return CopyResult::Stopped;
    return temp.Commit() ? CopyResult::Done : CopyResult::Failed;
}

CopyResult WriteContainer(const RecordingReader& reader, const std::string& path,
                          const std::atomic<bool>* stop)
{
    // Only a recording whose media checks out is copied.
    if (!VerifyMedia(reader))
        return CopyResult::Failed;
    TempFile temp(path);
    if (!temp.Valid())
        return CopyResult::Failed;
    std::vector<uint8_t> buffer(kReadWindow);
    for (uint64_t at = 0; at < reader.Length();) {
        if (Stopping(stop))
            return CopyResult::Stopped;
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), reader.Length() - at));
        if (!reader.ReadRange(at, buffer.data(), n))
            return CopyResult::Failed;
        for (size_t done = 0; done < n;) {
            const ssize_t put = ::write(temp.Fd(), buffer.data() + done, n - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return CopyResult::Failed;
            done += size_t(put);
        }
        at += n;
    }
    if (::fsync(temp.Fd()) != 0)
        return CopyResult::Failed;
    return temp.Commit() ? CopyResult::Done : CopyResult::Failed;
}

} // namespace tovra::kuv
