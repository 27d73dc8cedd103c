/*
 * Copies one opened recording into a new file, either repacked as an AVI through libavformat
 * without re-encoding, or byte for byte as a container. For the AVI, packets are taken in stored
 * order through a read window that checks their CRCs, get their planned times converted to the
 * muxer's time bases, and leave through callbacks that write to a temporary file's descriptor. The
 * container copy verifies the media first and then moves the recording in large blocks. Both
 * commit the temporary file as their last step, so an earlier return for a failure or a stop never
 * puts a partial copy at the path.
 */
#include "kuv/avimux.h"

#include "base/stalesweep.h"
#include "base/targetcheck.h"

#include "base/crc32.h"
#include "kuv/fileio.h"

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

// A pointer from Packet() lasts only until the next call, which may refill the buffer. The reader
// is held by reference and must outlive the window.
class MediaWindow
{
public:
    explicit MediaWindow(const RecordingReader& reader) : m_reader(reader) {}
    // The checked bytes of a packet; null when unreadable or damaged.
    const uint8_t* Packet(const PacketInfo& p)
    {
        const uint64_t at = m_reader.MediaOffset() + p.offset;
        // The packet must lie wholly inside the window, or the window is reloaded to start at it.
        // With 4194304 bytes loaded from 0, a packet of 1000 bytes at 4194000 ends at 4195000, so
        // the next read begins at 4194000.
        if (at < m_start || at + p.size > m_start + m_bytes.size()) {
            const uint64_t want = std::max<uint64_t>(kReadWindow, p.size);
            // Capping the position at the recording's length keeps the unsigned subtraction from
            // wrapping; a packet past the end finds 0 bytes left.
            const uint64_t left = m_reader.Length() - std::min(at, m_reader.Length());
            m_bytes.resize(size_t(std::min(want, left)));
            m_start = at;
            if (m_bytes.size() < p.size ||
                !m_reader.ReadRange(at, m_bytes.data(), m_bytes.size())) {
                // An emptied window cannot serve a later packet from the bytes of a failed read.
                m_bytes.clear();
                return nullptr;
            }
        }
        const uint8_t* data = m_bytes.data() + (at - m_start);
        // The CRC covers this packet alone, so damage elsewhere in the window does not refuse it.
        if (!base::ChecksumMatches(base::Crc32(data, p.size), p.crc))
            return nullptr;
        return data;
    }

private:
    const RecordingReader& m_reader;
    std::vector<uint8_t> m_bytes;
    uint64_t m_start = 0;
};

// A null flag means the copy cannot be stopped. Relaxed order is enough, as the flag's value is
// all that is used.
bool Stopping(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The AVI is written through the temporary file's own descriptor, never reopened by name,
// so nothing planted in the output folder can redirect it.
int64_t SeekFd(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // This request asks for the file's size and must leave the write position where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat st {
        };
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is libavformat's own hint bit; lseek would not accept it as part of whence.
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// Owns the muxer context and its I/O buffer, but not fd, which stays the temporary file's.
struct OutputContext {
    AVFormatContext* ctx = nullptr;
    int fd = -1;
    ~OutputContext()
    {
        if (!ctx)
            return;
        // avformat_free_context does not free custom I/O, so it is released here first. The buffer
        // is taken from pb because libavformat may have replaced the one it was given.
        if (ctx->pb) {
            av_freep(&ctx->pb->buffer);
            avio_context_free(&ctx->pb);
        }
        avformat_free_context(ctx);
    }
    bool OpenIo()
    {
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!buffer)
            return false;
        // Whatever const-ness this FFmpeg gives the buffer, the lambda takes it.
        auto write = [](void* opaque, auto* buf, int size) -> int {
            const int out = *static_cast<int*>(opaque);
            for (int done = 0; done < size;) {
                const ssize_t put = ::write(out, buf + done, size_t(size - done));
                if (put < 0 && errno == EINTR)
                    continue;
                // A write that moves nothing counts as an error, or the loop would never end; EIO
                // stands in when errno is 0.
                if (put <= 0)
                    return AVERROR(errno ? errno : EIO);
                done += int(put);
            }
            return size;
        };
        // The callbacks keep the address of fd, so this object must not be moved or copied while
        // ctx is alive. Seeking lets the muxer go back and fill in sizes in the header.
        ctx->pb = avio_alloc_context(buffer, kBufferSize, 1, &fd, nullptr, write, SeekFd);
        if (!ctx->pb) {
            av_free(buffer);
            return false;
        }
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }
};

bool AddStream(AVFormatContext* ctx, const StreamInfo& s, const AviTimeBase& tb)
{
    AVStream* st = avformat_new_stream(ctx, nullptr);
    if (!st)
        return false;
    AVCodecParameters* par = st->codecpar;
    st->time_base = AVRational{int(tb.num), int(tb.den)};
    if (s.kind == StreamKind::Video) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_H264;
        par->codec_tag = 0;
        par->width = s.width;
        par->height = s.height;
        // The frame rate is the time base turned over: ticks of 1/25 s give 25 pictures a second.
        st->avg_frame_rate = AVRational{int(tb.den), int(tb.num)};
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
            // One sample for every channel, two bytes each: 4 bytes for stereo.
            par->block_align = 2 * s.audioChannels;
        }
    }
    // The AVI header takes a PCM stream's rate from its bit rate: always the true one.
    par->bit_rate = s.codec == Codec::PcmS16le && s.kind == StreamKind::Audio
                        ? int64_t(s.sampleRate) * s.audioChannels * 16
                        : int64_t(s.bitRate);
    if (!s.extradata.empty()) {
        // libavcodec's parsers may read past the end of the set-up bytes, hence the zeroed
        // padding. The stream's parameters own the block and free it with the context.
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
    const AviPlan& plan = reader.Plan();
    // The loop below indexes the plan by packet and by stream, so both counts must match the
    // reader's.
    if (plan.dts.size() != reader.Packets().size() ||
        plan.timeBase.size() != reader.Streams().size())
        return CopyResult::Failed;
    // A copy killed half-way on a file system without unnamed files left its part here.
    base::SweepStaleTemporaries(base::FolderOf(path));
    TempFile temp(path);
    if (!temp.Valid())
        return CopyResult::Failed;

    // Declared after temp, so it is destroyed first, while the descriptor is still open.
    OutputContext out;
    out.fd = temp.Fd();
    // The context must exist before OpenIo() runs, since that stores the I/O in it.
    if (avformat_alloc_output_context2(&out.ctx, nullptr, "avi", nullptr) < 0 || !out.OpenIo())
        return CopyResult::Failed;
    // Front, rear, sound: the viewer takes the first video stream for the front channel.
    std::vector<int> order;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < reader.Streams().size(); ++i) {
            const auto& s = reader.Streams()[i];
            // Streams stored as sound, front, rear rank 2, 0, 1. That gives order {1, 2, 0} and,
            // below, outIndex {2, 0, 1}, which maps a stored stream to its place in the AVI.
            const int rank = s.kind == StreamKind::Audio ? 2 : s.channel;
            if (rank == pass)
                order.push_back(int(i));
        }
    std::vector<int> outIndex(reader.Streams().size(), -1);
    for (size_t k = 0; k < order.size(); ++k) {
        if (!AddStream(out.ctx, reader.Streams()[order[k]], plan.timeBase[size_t(order[k])]))
            return CopyResult::Failed;
        outIndex[order[k]] = int(k);
    }
    if (avformat_write_header(out.ctx, nullptr) < 0)
        return CopyResult::Failed;
    // The muxer keeps the planned time bases; should it choose others, the planned times
    // are moved into them, and a stream whose times no longer increase is not written.
    std::vector<int64_t> lastDts(reader.Streams().size(), INT64_MIN);

    MediaWindow window(reader);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return CopyResult::Failed;
    CopyResult result = CopyResult::Done;
    for (size_t i = 0; i < reader.Packets().size(); ++i) {
        const PacketInfo& p = reader.Packets()[i];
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
        const AviTimeBase& tb = plan.timeBase[p.stream];
        const AVRational planned{int(tb.num), int(tb.den)};
        // Read after the header is written, because avformat_write_header may change a stream's
        // time base.
        const AVRational actual = out.ctx->streams[outIndex[p.stream]]->time_base;
        av_packet_unref(pkt);
        // The muxer copies the bytes out before av_write_frame returns, so the packet can
        // point into the read window.
        pkt->data = const_cast<uint8_t*>(data);
        pkt->size = int(p.size);
        pkt->stream_index = outIndex[p.stream];
        pkt->dts = av_rescale_q(plan.dts[i], planned, actual);
        // libavformat refuses a packet shown before it is decoded, so pts is raised to dts where
        // it falls below.
        pkt->pts = std::max(pkt->dts, av_rescale_q(plan.pts[i], planned, actual));
        // The duration counts the stream's own ticks, not the plan's, so it is converted from a
        // different base: 3000 ticks of 1/90000 s become 1 tick of 1/30 s.
        pkt->duration =
            av_rescale_q(p.duration, AVRational{int(s.timeBaseNum), int(s.timeBaseDen)}, actual);
        pkt->flags = (p.flags & kPacketKey) ? AV_PKT_FLAG_KEY : 0;
        // Equal times fail too. Conversion to a coarser base can cause them: ticks 1 and 2 of 1/50
        // s both round to 1 in a base of 1/25 s.
        if (pkt->dts <= lastDts[p.stream] || av_write_frame(out.ctx, pkt) < 0) {
            result = CopyResult::Failed;
            break;
        }
        lastDts[p.stream] = pkt->dts;
    }
    // The bytes belong to the window, so the packet lets go of them before it is freed.
    pkt->data = nullptr;
    pkt->size = 0;
    av_packet_free(&pkt);
    if (result != CopyResult::Done)
        return result;
    if (av_write_trailer(out.ctx) < 0)
        return CopyResult::Failed;
    avio_flush(out.ctx->pb);
    // avio_flush returns nothing; a failed write shows only in the context's error field, which
    // must be looked at before the commit.
    if (out.ctx->pb->error < 0)
        return CopyResult::Failed;
    // A stop that arrives while the trailer is written still prevents the commit.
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
    base::SweepStaleTemporaries(base::FolderOf(path));
    TempFile temp(path);
    if (!temp.Valid())
        return CopyResult::Failed;
    std::vector<uint8_t> buffer(kReadWindow);
    for (uint64_t at = 0; at < reader.Length();) {
        if (Stopping(stop))
            return CopyResult::Stopped;
        // The last block is shorter: 10 MiB goes out as 4, 4 and 2 MiB.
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
    // The data is forced to the disk before the commit, so that a write error reported late still
    // fails the copy.
    if (::fsync(temp.Fd()) != 0)
        return CopyResult::Failed;
    return temp.Commit() ? CopyResult::Done : CopyResult::Failed;
}

} // namespace tovra::kuv
