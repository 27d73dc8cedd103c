/*
 * Makes the streams of a card through libavcodec and packs them into one recording. Each encoder
 * object goes through Open once, then Encode repeatedly, then Finish once; packets gather in its
 * Impl's stream until Finish moves that stream out. The video path fills the picture from Frame()
 * before each Encode, while the sound path buffers loose samples into encoder-sized frames.
 * AssembleRecording then merges finished streams into one media buffer with a packet table.
 * EncodeJpeg stands apart and sets up and tears down an encoder for its single picture.
 */
#include "tools/kuvcard/encoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace tovra::kuvcard
{
namespace
{

std::string AvError(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// Drains the encoder's packets into a stream.
bool Drain(AVCodecContext* ctx, AVPacket* pkt, EncodedStream& out)
{
    // One frame sent may give no packet, one or several, so the loop runs until the encoder has
    // nothing ready. EAGAIN means it wants more input and EOF means a flush is complete; both are
    // normal ends.
    for (;;) {
        const int err = avcodec_receive_packet(ctx, pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return false;
        EncodedPacket p;
        // The bytes are copied because av_packet_unref below releases the packet's buffer, and the
        // same AVPacket is filled again on the next turn.
        p.data.assign(pkt->data, pkt->data + pkt->size);
        p.pts = pkt->pts;
        p.dts = pkt->dts;
        p.duration = pkt->duration;
        p.key = pkt->flags & AV_PKT_FLAG_KEY;
        out.packets.push_back(std::move(p));
        av_packet_unref(pkt);
    }
}

} // namespace

AVFrame* AllocFrame(int width, int height, bool fullRange)
{
    AVFrame* f = av_frame_alloc();
    if (!f)
        return nullptr;
    // Both formats have the same 4:2:0 layout; the J variant marks luma as using 0 to 255 instead
    // of 16 to 235.
    f->format = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    // av_frame_free also sets f to null, so a failed allocation returns null like the one above.
    if (av_frame_get_buffer(f, 0) < 0)
        av_frame_free(&f);
    return f;
}

// Owns the FFmpeg objects of one encoder. The free functions accept null pointers, so an Open that
// stopped halfway is cleaned up as well.
struct H264Encoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    EncodedStream stream;
    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
};

H264Encoder::H264Encoder() : m(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete: the unique_ptr's deleter can't be compiled from the
// header's forward declaration.
H264Encoder::~H264Encoder() = default;

bool H264Encoder::Open(const VideoSettings& s, uint8_t channel, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = "this FFmpeg has no libx264 encoder";
        return false;
    }
    m->ctx = avcodec_alloc_context3(codec);
    m->frame = AllocFrame(s.width, s.height, false);
    m->pkt = av_packet_alloc();
    if (!m->ctx || !m->frame || !m->pkt) {
        error = "out of memory";
        return false;
    }
    AVCodecContext* c = m->ctx;
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a frame index serves directly as time stamp: at 15 fps, index 30
    // is shown at 2 s.
    c->time_base = AVRational{1, s.fps};
    c->framerate = AVRational{s.fps, 1};
    c->gop_size = s.fps; // a key frame every second, so that seeking is quick
    // Without B-frames the pictures are decoded in the order they are shown.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (s.bitRate > 0) {
        c->bit_rate = s.bitRate;
        // Peaks may reach one and a half times the average, over a buffer holding one second of
        // it: 2000000 bit/s gives a maximum of 3000000 and a buffer of 2000000 bits.
        c->rc_max_rate = s.bitRate * 3 / 2;
        c->rc_buffer_size = int(s.bitRate);
    } else {
        // Constant quality: the size then follows the content of the pictures.
        av_opt_set(c->priv_data, "crf", "26", 0);
    }
    // Private options such as crf and preset are read when the codec is opened, so they have to be
    // set before avcodec_open2.
    av_opt_set(c->priv_data, "preset", s.preset.c_str(), 0);
    const int err = avcodec_open2(c, codec, nullptr);
    if (err < 0) {
        error = "libx264 refuses the settings: " + AvError(err);
        return false;
    }
    // No extradata is stored: without the global header flag libx264 puts the parameter sets into
    // the stream itself, with the key frames.
    auto& info = m->stream.info;
    info.kind = kuv::StreamKind::Video;
    info.codec = kuv::Codec::H264;
    info.channel = channel;
    info.width = uint16_t(s.width);
    info.height = uint16_t(s.height);
    info.timeBaseNum = 1;
    info.timeBaseDen = uint32_t(s.fps);
    info.bitRate = uint32_t(s.bitRate);
    return true;
}

AVFrame* H264Encoder::Frame()
{
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own in that case. The data pointers can change, so callers ask for Frame()
    // before each picture.
    av_frame_make_writable(m->frame);
    return m->frame;
}

bool H264Encoder::Encode(int64_t frameIndex)
{
    // Counted in units of the time base; the index must rise from call to call.
    m->frame->pts = frameIndex;
    return avcodec_send_frame(m->ctx, m->frame) >= 0 && Drain(m->ctx, m->pkt, m->stream);
}

bool H264Encoder::Finish(EncodedStream& out)
{
    // A null frame starts the flush, and Drain then collects what the encoder held back. No frame
    // can be sent after that.
    if (avcodec_send_frame(m->ctx, nullptr) < 0 || !Drain(m->ctx, m->pkt, m->stream))
        return false;
    // AssembleRecording takes the video's end from pts + duration, so a duration of 0 would lose
    // the last picture's time.
    for (auto& p : m->stream.packets)
        p.duration = std::max<int64_t>(p.duration, 1);
    out = std::move(m->stream);
    return true;
}

struct AacEncoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    // Samples not yet encoded; after a successful Encode fewer than one encoder frame remain.
    std::vector<float> pending;
    // Counts samples, which equals ticks because the time base is 1/sampleRate.
    int64_t nextPts = 0;
    EncodedStream stream;
    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    // Encodes the first count samples of pending and removes them. The count must not exceed
    // pending's size or the encoder's frame size, for which the frame's buffer was allocated.
    bool SendFrame(size_t count)
    {
        // Done before nb_samples changes, so that a replacement buffer still gets the full frame
        // size when the last, shorter frame is sent.
        av_frame_make_writable(frame);
        frame->nb_samples = int(count);
        std::memcpy(frame->data[0], pending.data(), count * sizeof(float));
        frame->pts = nextPts;
        nextPts += int64_t(count);
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(count));
        return avcodec_send_frame(ctx, frame) >= 0 && Drain(ctx, pkt, stream);
    }
};

AacEncoder::AacEncoder() : m(std::make_unique<Impl>()) {}
AacEncoder::~AacEncoder() = default;

bool AacEncoder::Open(int sampleRate, int64_t bitRate, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    m->ctx = avcodec_alloc_context3(codec);
    m->frame = av_frame_alloc();
    m->pkt = av_packet_alloc();
    if (!m->ctx || !m->frame || !m->pkt) {
        error = "out of memory";
        return false;
    }
    AVCodecContext* c = m->ctx;
    c->sample_rate = sampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, sampleRate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // the decoder set-up goes into the stream info
    c->thread_count = 1;
    av_channel_layout_default(&c->ch_layout, 1);
    int err = avcodec_open2(c, codec, nullptr);
    if (err < 0) {
        error = "the AAC encoder refuses the settings: " + AvError(err);
        return false;
    }
    m->frame->format = AV_SAMPLE_FMT_FLTP;
    m->frame->sample_rate = sampleRate;
    av_channel_layout_default(&m->frame->ch_layout, 1);
    // The encoder sets frame_size when it is opened, so the buffer can only be allocated after
    // avcodec_open2.
    m->frame->nb_samples = c->frame_size;
    if ((err = av_frame_get_buffer(m->frame, 0)) < 0) {
        error = AvError(err);
        return false;
    }
    auto& info = m->stream.info;
    info.kind = kuv::StreamKind::Audio;
    info.codec = kuv::Codec::Aac;
    info.audioChannels = 1;
    info.sampleRate = uint32_t(sampleRate);
    info.timeBaseNum = 1;
    info.timeBaseDen = uint32_t(sampleRate);
    info.bitRate = uint32_t(bitRate);
    info.extradata.assign(c->extradata, c->extradata + c->extradata_size);
    return true;
}

bool AacEncoder::Encode(const float* samples, size_t count)
{
    m->pending.insert(m->pending.end(), samples, samples + count);
    // With a frame size of 1024, 2500 samples give two frames and leave 452 in pending for the
    // next call or Finish.
    const size_t frameSize = size_t(m->ctx->frame_size);
    while (m->pending.size() >= frameSize)
        if (!m->SendFrame(frameSize))
            return false;
    return true;
}

bool AacEncoder::Finish(EncodedStream& out)
{
    // The remainder goes out as a short last frame, and it must go before the flush, after which
    // the encoder accepts no samples.
    if (!m->pending.empty() && !m->SendFrame(m->pending.size()))
        return false;
    if (avcodec_send_frame(m->ctx, nullptr) < 0 || !Drain(m->ctx, m->pkt, m->stream))
        return false;
    // The encoder's priming samples make its first time stamps negative; the stored
    // stream starts at 0.
    const int64_t shift = m->stream.packets.empty() ? 0 : -m->stream.packets.front().pts;
    // With a first time stamp of -1024 the shift is 1024, and the whole stream moves by it. Each
    // sound packet is marked as a point where decoding may start.
    for (auto& p : m->stream.packets) {
        p.pts += shift;
        p.dts += shift;
        p.key = true;
        p.duration = std::max<int64_t>(p.duration, 1);
    }
    out = std::move(m->stream);
    return true;
}

std::vector<uint8_t> EncodeJpeg(const AVFrame* yuv)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* pkt = av_packet_alloc();
    if (c && pkt) {
        c->width = yuv->width;
        c->height = yuv->height;
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        c->time_base = AVRational{1, 1};
        // Makes the encoder use the fixed quality below instead of aiming at a bit rate.
        // FF_QP2LAMBDA turns quantizer 3 into the units global_quality expects; lower means finer.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 3;
        c->thread_count = 1;
        // One picture in, a flush, one packet out. Any step that fails leaves out empty, which is
        // how the caller sees the failure.
        if (avcodec_open2(c, codec, nullptr) >= 0 && avcodec_send_frame(c, yuv) >= 0 &&
            avcodec_send_frame(c, nullptr) >= 0 && avcodec_receive_packet(c, pkt) >= 0)
            out.assign(pkt->data, pkt->data + pkt->size);
    }
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return out;
}

void AssembleRecording(std::vector<EncodedStream>& streams, kuv::Recording& r)
{
    // Names a packet by its indexes, so that the sort moves these small entries and not the
    // packets' bytes.
    struct Ref {
        double time;
        size_t stream;
        size_t packet;
    };
    std::vector<Ref> order;
    r.streams.clear();
    r.packets.clear();
    r.media.clear();
    r.durationMs = 0;
    for (size_t s = 0; s < streams.size(); ++s) {
        const auto& info = streams[s].info;
        // The streams count in different units (pictures, samples, a source's own ticks); seconds
        // are the common scale for comparing them. The denominator must not be 0.
        const double tb = double(info.timeBaseNum) / info.timeBaseDen;
        for (size_t i = 0; i < streams[s].packets.size(); ++i) {
            const auto& p = streams[s].packets[i];
            order.push_back({double(p.dts) * tb, s, i});
            // Takes the latest end over all video packets, since the last one decoded need not be
            // the last one shown. At 15 fps, pts 29 with duration 1 ends at 30/15 s, so 2000 ms.
            // Sound alone leaves the duration 0.
            if (info.kind == kuv::StreamKind::Video)
                r.durationMs = std::max(r.durationMs,
                                        uint32_t((double(p.pts + p.duration) * tb) * 1000 + 0.5));
        }
        r.streams.push_back(info);
    }
    // At equal times the lower stream index goes first. Packets of one stream with the same time
    // keep their order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](const Ref& a, const Ref& b) {
        return a.time < b.time || (a.time == b.time && a.stream < b.stream);
    });
    size_t total = 0;
    for (const auto& s : streams)
        for (const auto& p : s.packets)
            total += p.data.size();
    r.media.reserve(total);
    for (const auto& ref : order) {
        const EncodedPacket& p = streams[ref.stream].packets[ref.packet];
        kuv::PacketInfo info;
        // Read before the bytes are appended: packets of 100 and 40 bytes get the offsets 0 and
        // 100.
        info.offset = r.media.size();
        info.size = uint32_t(p.data.size());
        info.pts = p.pts;
        info.dts = p.dts;
        info.duration = uint32_t(p.duration);
        // The index fits r.streams because the stream infos were pushed there in the order of the
        // input vector.
        info.stream = uint8_t(ref.stream);
        info.flags = p.key ? kuv::kPacketKey : 0;
        r.media.insert(r.media.end(), p.data.begin(), p.data.end());
        r.packets.push_back(info);
    }
}

} // namespace tovra::kuvcard
