/*
 * Decodes the sound of each share, converts it to the clip's rate and encodes it all as one
 * unbroken AAC track. The order is Open, then BeginPiece, Feed for each packet and EndPiece for
 * every share, then Finish. Samples pass from the decoder through the resampler into a fifo, from
 * which whole encoder frames are taken. The count of samples queued is the track's one write
 * position: gaps before it is reached are filled with silence and what lies behind it is cut,
 * which keeps the sound in step with the pictures. SilentAacFrame stands apart and uses an encoder
 * of its own.
 */
#include "clip/clipsound.h"

#include "clip/clipjob.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace tovra::clip
{

// The encoder, the fifo and the frames last as long as the track; the decoder and the resampler
// belong to one share. Positions and lengths count samples of one channel at the clip's rate.
struct SoundTrack::Impl {
    // Not owned: the writer must outlive the calls that encode.
    ClipWriter* writer = nullptr;
    int index = -1;
    int rate = 0;
    int channels = 0;
    AVCodecContext* enc = nullptr;
    // Null during a share without sound, which makes Feed ignore its packets.
    AVCodecContext* dec = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* decoded = nullptr;
    AVPacket* pkt = nullptr;
    // Also the next frame's time stamp. It can end up larger than queued, since the last frame is
    // filled up with silence.
    int64_t written = 0;     // samples given to the encoder
    int64_t queued = 0;      // samples put into the fifo so far (clip positions)
    int64_t pieceStart = 0;  // the share's first sample in the clip
    int64_t pieceLength = 0; // its length in samples
    int64_t pieceFromUs = 0; // the share's start in the recording
    PacketStream stream;

    // Also runs after an Open that failed half way; the FFmpeg calls here accept null pointers,
    // and the fifo is tested first.
    ~Impl()
    {
        avcodec_free_context(&enc);
        avcodec_free_context(&dec);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_frame_free(&decoded);
        av_packet_free(&pkt);
    }

    bool Drain(std::string& error)
    {
        for (;;) {
            int err = avcodec_receive_packet(enc, pkt);
            // EAGAIN means the encoder wants more samples, EOF that it is flushed; in both cases
            // all ready packets are written.
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0) {
                error = "the sound encoder failed: " + AvErrorText(err);
                return false;
            }
            pkt->stream_index = index;
            // From samples to microseconds: 1024 samples at 48000 Hz become 21333.
            av_packet_rescale_ts(pkt, enc->time_base, AVRational{1, int(kMicros)});
            const bool ok = writer->Write(pkt, error);
            // Released before the result is looked at, so a failed write does not hold on to the
            // packet's data.
            av_packet_unref(pkt);
            if (!ok)
                return false;
        }
    }

    // Encodes whole encoder frames from the fifo (and the rest when final).
    bool Encode(bool final, std::string& error)
    {
        // An encoder that takes frames of any length reports 0.
        const int size = enc->frame_size > 0 ? enc->frame_size : 1024;
        // Without final, a rest shorter than a frame stays in the fifo and is joined by the next
        // share's samples, so no padding falls between shares.
        while (av_audio_fifo_size(fifo) >= size || (final && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still hold a reference to the last frame's samples, so each round
            // lets go of them and gets a new buffer.
            av_frame_unref(frame);
            frame->nb_samples = size;
            frame->format = enc->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            if (av_frame_get_buffer(frame, 0) < 0) {
                error = "out of memory";
                return false;
            }
            // Silence first, then the n samples over it: a last rest of 300 in a frame of 1024 is
            // followed by 724 silent ones.
            av_samples_set_silence(frame->extended_data, 0, size, channels, enc->sample_fmt);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->extended_data), n);
            frame->pts = written;
            written += size;
            if (int err = avcodec_send_frame(enc, frame); err < 0) {
                error = "the sound encoder failed: " + AvErrorText(err);
                return false;
            }
            // Taking the packets out after each frame leaves the encoder ready to accept the next
            // one.
            if (!Drain(error))
                return false;
        }
        return true;
    }

    // Puts silence into the fifo up to a clip position.
    bool Silence(int64_t until)
    {
        // Does nothing when the position has been passed. A gap of 10000 samples goes in as 4096,
        // 4096 and 1808, which keeps the buffers small.
        while (queued < until) {
            const int n = int(std::min<int64_t>(until - queued, 4096));
            std::vector<uint8_t*> planes(static_cast<size_t>(channels));
            // New floats are zero, which is silence in this format; planar sound needs one array
            // for each channel.
            std::vector<std::vector<float>> data(static_cast<size_t>(channels),
                                                 std::vector<float>(static_cast<size_t>(n)));
            for (int c = 0; c < channels; ++c)
                planes[size_t(c)] = reinterpret_cast<uint8_t*>(data[size_t(c)].data());
            if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), n) < n)
                return false;
            queued += n;
        }
        return true;
    }

    // Converted samples of a decoded frame that begins at clip position `at`.
    bool Take(AVFrame* in, int64_t at, std::string& error)
    {
        // 1024 samples from 16000 to 48000 Hz need 3072; the 64 more leave room for samples the
        // resampler held back earlier.
        const int outMax =
            int(av_rescale_rnd(in->nb_samples, rate, in->sample_rate, AV_ROUND_UP)) + 64;
        std::vector<std::vector<float>> data(static_cast<size_t>(channels),
                                             std::vector<float>(static_cast<size_t>(outMax)));
        std::vector<uint8_t*> planes(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            planes[size_t(c)] = reinterpret_cast<uint8_t*>(data[size_t(c)].data());
        const int got = swr_convert(swr, planes.data(), outMax,
                                    const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
        if (got < 0) {
            error = "the sound cannot be converted: " + AvErrorText(got);
            return false;
        }
        const int64_t end = pieceStart + pieceLength;
        // The frame begins after the write position, as when a damaged one before it was dropped:
        // the gap becomes silence, but not beyond the share's end.
        if (at > queued && !Silence(std::min(at, end)))
            return false;
        // Cuts what lies before the write position, such as sound from before the share's start.
        // With queued at 48000, a frame of 1024 samples at 47500 loses its first 500 and the other
        // 524 are kept, or fewer when the share ends sooner.
        int skip = int(std::clamp<int64_t>(queued - at, 0, got));
        const int64_t room = end - queued;
        const int n = int(std::clamp<int64_t>(got - skip, 0, room));
        if (n > 0) {
            for (int c = 0; c < channels; ++c)
                planes[size_t(c)] += size_t(skip) * sizeof(float);
            if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), n) < n) {
                error = "out of memory";
                return false;
            }
            queued += n;
        }
        return Encode(false, error);
    }

    bool Receive(std::string& error)
    {
        for (;;) {
            int err = avcodec_receive_frame(dec, decoded);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return true; // a damaged sound frame is left out and filled with silence
            int64_t ts = decoded->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE)
                ts = decoded->pts;
            const int64_t us = FromStream(stream, ts == AV_NOPTS_VALUE ? 0 : ts);
            // For a share from 20 s into the recording, a frame at 20.021333 s lands 1024 samples
            // after pieceStart at 48000 Hz. A frame from before the share gets an earlier
            // position, and Take cuts it.
            const int64_t at = pieceStart + av_rescale(us - pieceFromUs, rate, kMicros);
            // Set up from the first decoded frame, whose own format, rate and channel layout say
            // what has to be converted. BeginPiece frees it, so the next recording may differ.
            if (!swr) {
                if (swr_alloc_set_opts2(&swr, &enc->ch_layout, AV_SAMPLE_FMT_FLTP, rate,
                                        &decoded->ch_layout, AVSampleFormat(decoded->format),
                                        decoded->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    error = "the sound cannot be converted";
                    return false;
                }
            }
            const bool ok = Take(decoded, at, error);
            av_frame_unref(decoded);
            if (!ok)
                return false;
        }
    }
};

SoundTrack::SoundTrack() : m(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
SoundTrack::~SoundTrack() = default;

bool SoundTrack::Open(int sampleRate, int channels, ClipWriter& writer, std::string& error)
{
    m->writer = &writer;
    m->rate = sampleRate;
    // The clip has one or two channels; the resampler mixes a recording with more down to them.
    m->channels = std::clamp(channels, 1, 2);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m->enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    m->frame = av_frame_alloc();
    m->decoded = av_frame_alloc();
    m->pkt = av_packet_alloc();
    if (!m->enc || !m->frame || !m->decoded || !m->pkt) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    m->enc->sample_rate = sampleRate;
    m->enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&m->enc->ch_layout, m->channels);
    m->enc->bit_rate = 64000 * m->channels;
    m->enc->time_base = AVRational{1, sampleRate};
    // MP4 keeps the AAC set-up bytes in its header, so the encoder must give them apart from the
    // packets.
    m->enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int err = avcodec_open2(m->enc, codec, nullptr); err < 0) {
        error = "the AAC encoder refused the sound: " + AvErrorText(err);
        return false;
    }
    // The 4096 is a starting size; the fifo grows when more is written.
    m->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m->channels, 4096);
    AVCodecParameters* par = avcodec_parameters_alloc();
    // Must follow avcodec_open2, which produces the set-up bytes that are copied here.
    avcodec_parameters_from_context(par, m->enc);
    m->index = writer.AddStream(par, 1, sampleRate);
    avcodec_parameters_free(&par);
    if (!m->fifo || m->index < 0) {
        error = "cannot add the sound to the MP4 file";
        return false;
    }
    return true;
}

bool SoundTrack::BeginPiece(const PacketStream* stream, int64_t fromUs, int64_t lengthUs,
                            int64_t clipStartUs, std::string& error)
{
    avcodec_free_context(&m->dec);
    swr_free(&m->swr);
    m->pieceStart = av_rescale(clipStartUs, m->rate, kMicros);
    // The length is the difference of two rounded positions, so rounding does not add up over the
    // shares. At 16000 Hz, two shares of 33333 us end at 533 and 1067: the second has 534 samples,
    // though its length alone would round to 533.
    m->pieceLength = av_rescale(clipStartUs + lengthUs, m->rate, kMicros) - m->pieceStart;
    // Whatever an earlier share left short is silence before this one.
    if (!m->Silence(m->pieceStart))
        return false;
    // A share without sound needs no decoder: EndPiece fills its whole length with silence.
    if (!stream)
        return true;
    m->stream = *stream;
    m->pieceFromUs = fromUs;
    const AVCodec* codec = avcodec_find_decoder(
        stream->codec == PacketStream::Codec::Aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
    m->dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVCodecParameters* par = avcodec_parameters_alloc();
    FillParameters(*stream, par);
    const bool ok = m->dec && par && avcodec_parameters_to_context(m->dec, par) >= 0;
    avcodec_parameters_free(&par);
    if (!ok) {
        error = "no decoder for the sound of the recording";
        return false;
    }
    m->dec->pkt_timebase = AVRational{int(stream->timeBaseNum), int(stream->timeBaseDen)};
    if (int err = avcodec_open2(m->dec, codec, nullptr); err < 0) {
        error = "the sound of the recording cannot be decoded: " + AvErrorText(err);
        return false;
    }
    return true;
}

bool SoundTrack::Feed(const std::vector<uint8_t>& data, int64_t pts, std::string& error)
{
    if (!m->dec)
        return true;
    // The packet borrows the caller's bytes for the send, where FFmpeg copies data that has no
    // reference count. The pointer is cleared afterwards so that nothing of it stays in the reused
    // packet.
    m->pkt->data = const_cast<uint8_t*>(data.data());
    m->pkt->size = int(data.size());
    m->pkt->pts = m->pkt->dts = pts;
    const int err = avcodec_send_packet(m->dec, m->pkt);
    m->pkt->data = nullptr;
    m->pkt->size = 0;
    av_packet_unref(m->pkt);
    if (err < 0 && err != AVERROR(EAGAIN))
        return true; // a damaged sound frame becomes silence
    return m->Receive(error);
}

bool SoundTrack::EndPiece(std::string& error)
{
    if (m->dec) {
        // An empty packet makes the decoder give out the frames it still holds. It takes no more
        // packets after that, which is why each share opens its own.
        avcodec_send_packet(m->dec, nullptr);
        if (!m->Receive(error))
            return false;
    }
    // Brings the share to its full length whatever was missing or damaged, so the next one starts
    // at its proper place.
    if (!m->Silence(m->pieceStart + m->pieceLength)) {
        error = "out of memory";
        return false;
    }
    return m->Encode(false, error);
}

bool SoundTrack::Finish(std::string& error)
{
    // The rest of the fifo goes in first: after the null frame, which flushes the encoder, no more
    // samples are accepted.
    if (!m->Encode(true, error))
        return false;
    avcodec_send_frame(m->enc, nullptr);
    return m->Drain(error);
}

std::vector<uint8_t> SilentAacFrame(int sampleRate, int channels, int& samples)
{
    // Stays empty when any step fails, and samples is set just when the encoder opens, so callers
    // must test for an empty result.
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    if (enc && frame && pkt) {
        enc->sample_rate = sampleRate;
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, std::clamp(channels, 1, 2));
        enc->time_base = AVRational{1, sampleRate};
        if (avcodec_open2(enc, codec, nullptr) >= 0) {
            samples = enc->frame_size;
            // The third frame is past the encoder's start-up: plain silence.
            for (int i = 0; i < 8 && out.empty(); ++i) {
                frame->nb_samples = enc->frame_size;
                frame->format = enc->sample_fmt;
                frame->sample_rate = sampleRate;
                av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
                if (av_frame_get_buffer(frame, 0) < 0)
                    break;
                av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                       enc->ch_layout.nb_channels, enc->sample_fmt);
                // The times count on from frame to frame, because the packet is chosen by its time
                // below.
                frame->pts = int64_t(i) * enc->frame_size;
                avcodec_send_frame(enc, frame);
                av_frame_unref(frame);
                while (avcodec_receive_packet(enc, pkt) == 0) {
                    // With frames of 1024 samples, packets timed before 2048 are passed over. The
                    // encoder gives packets out later than their frames go in, hence the several
                    // rounds; the first match is kept while the rest are drained.
                    if (pkt->pts >= 2 * enc->frame_size && out.empty())
                        out.assign(pkt->data, pkt->data + pkt->size);
                    av_packet_unref(pkt);
                }
            }
        }
    }
    avcodec_free_context(&enc);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return out;
}

} // namespace tovra::clip
