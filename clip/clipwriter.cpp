/*
 * Packets timed in microseconds become an MP4 file under a temporary name. The calls go Open,
 * AddStream for each track, Start, Write for each packet, then Finish: the muxer must know its
 * streams before the header, and the header comes before the packets. m_ctx carries the muxer and
 * its output through these steps, while m_lastDts remembers the last decode time by stream index.
 * The steps that give an error text also leave the matching code in m_fault.
 */
#include "clip/clipwriter.h"

#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace tovra::clip
{

std::string AvErrorText(int err)
{
    if (err == AVERROR(ENOSPC))
        return "the disk is full";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

ClipWriter::ClipWriter(const std::string& finalPath) : m_final(finalPath) {}

ClipWriter::~ClipWriter()
{
    // Freeing the context does not close its output, so that goes first. After Finish has closed
    // it, avio_closep has left pb null and only the context remains.
    if (m_ctx) {
        if (m_ctx->pb)
            avio_closep(&m_ctx->pb);
        avformat_free_context(m_ctx);
    }
    // m_temp removes the temporary file unless it was committed.
}

bool ClipWriter::Open(std::string& error)
{
    m_temp = std::make_unique<base::NewFile>(m_final);
    if (!m_temp->Valid()) {
        m_fault = AVERROR(errno);
        error = m_temp->Error();
        return false;
    }
    int err = avformat_alloc_output_context2(&m_ctx, nullptr, "mp4", m_temp->Path().c_str());
    if (err < 0 || !m_ctx) {
        m_fault = err < 0 ? err : AVERROR(ENOMEM);
        error = "cannot make the MP4 muxer: " + AvErrorText(err);
        return false;
    }
    // The muxer writes by the temporary file's name: moving the index to the front reads the
    // file back by that name.
    if ((err = avio_open(&m_ctx->pb, m_temp->Path().c_str(), AVIO_FLAG_WRITE)) < 0) {
        m_fault = err;
        error = "cannot write " + m_final + ": " + AvErrorText(err);
        return false;
    }
    return true;
}

int ClipWriter::AddStream(const AVCodecParameters* parameters, int num, int den)
{
    AVStream* st = avformat_new_stream(m_ctx, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, parameters) < 0)
        return -1;
    // Zero lets the MP4 muxer choose its own tag; one carried over from another container may be
    // refused when the header is written.
    st->codecpar->codec_tag = 0;
    // Only a wish: writing the header may change the time base, so Write reads it from the stream
    // again.
    st->time_base = AVRational{num, den};
    // INT64_MIN means no packet yet, so the first decode time is not raised.
    m_lastDts.push_back(INT64_MIN);
    return st->index;
}

bool ClipWriter::Start(const std::map<std::string, std::string>& metadata, std::string& error)
{
    for (const auto& [key, value] : metadata)
        av_dict_set(&m_ctx->metadata, key.c_str(), value.c_str(), 0);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart+use_metadata_tags", 0);
    const int err = avformat_write_header(m_ctx, &options);
    // avformat_write_header leaves the options it did not take in the dictionary, which must be
    // freed on success and failure alike.
    av_dict_free(&options);
    if (err < 0) {
        m_fault = err;
        error = "cannot start the MP4 file: " + AvErrorText(err);
        return false;
    }
    m_started = true;
    return true;
}

bool ClipWriter::Write(AVPacket* pkt, std::string& error)
{
    const int index = pkt->stream_index;
    // In a time base of 1/90000, 40000 microseconds become 3600.
    av_packet_rescale_ts(pkt, AVRational{1, 1000000}, m_ctx->streams[index]->time_base);
    int64_t& last = m_lastDts[size_t(index)];
    if (pkt->dts == AV_NOPTS_VALUE)
        pkt->dts = pkt->pts;
    // Rounding to a coarse time base can give two packets the same time, which the muxer refuses.
    // After 3600, another 3600 becomes 3601, and a presentation time of 3600 is then raised to
    // 3601 too.
    if (last != INT64_MIN && pkt->dts <= last)
        pkt->dts = last + 1;
    if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < pkt->dts)
        pkt->pts = pkt->dts;
    last = pkt->dts;
    const int err = av_interleaved_write_frame(m_ctx, pkt);
    if (err < 0) {
        m_fault = err;
        error = "cannot write the MP4 file: " + AvErrorText(err);
        return false;
    }
    // Output is buffered, so a full disk may show only here although the packet was accepted.
    if (m_ctx->pb->error < 0) {
        m_fault = m_ctx->pb->error;
        error = "cannot write the MP4 file: " + AvErrorText(m_ctx->pb->error);
        return false;
    }
    return true;
}

bool ClipWriter::Finish(std::string& error)
{
    if (!m_started) {
        m_fault = AVERROR(EINVAL);
        error = "the MP4 file was not started";
        return false;
    }
    int err = av_write_trailer(m_ctx);
    // The output's error is read before closing frees it. The first failure is the one kept, and
    // the temporary file is finished only when trailer and close both succeeded.
    if (err >= 0 && m_ctx->pb->error < 0)
        err = m_ctx->pb->error;
    const int closed = avio_closep(&m_ctx->pb);
    if (err >= 0)
        err = closed;
    if (err >= 0 && !m_temp->Finish())
        err = AVERROR(errno);
    if (err < 0) {
        m_fault = err;
        error = "cannot finish the MP4 file: " + AvErrorText(err);
        return false;
    }
    return true;
}

} // namespace tovra::clip
