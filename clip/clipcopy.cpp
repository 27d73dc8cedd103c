// The clip as recorded: the stored packets of one channel copied into the MP4, each
// recording's stretch widened to its key frames, the recordings' times laid end to end.
// Stored AAC sound is copied too and kept in step with the pictures by leaving out frames
// that would overlap and filling gaps with frames of silence; other sound is encoded.
#include "clip/clipjob.h"
#include "clip/clipsound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

namespace tovra::clip
{
namespace
{

// The H.264 parameter sets of a key frame, as the MP4's stream set-up.
std::vector<uint8_t> ParameterSets(const std::vector<uint8_t>& keyFrame)
{
    // Runs the key frame through FFmpeg's extract_extradata filter, which hands the parameter sets
    // back as side data on the packet. Any failure gives an empty vector and sets no error text.
    std::vector<uint8_t> out;
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    AVBSFContext* bsf = nullptr;
    if (!filter || av_bsf_alloc(filter, &bsf) < 0)
        return out;
    bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    bsf->par_in->codec_id = AV_CODEC_ID_H264;
    AVPacket* pkt = av_packet_alloc();
    // The filter's input parameters must be set before av_bsf_init reads them. av_new_packet also
    // adds the padding FFmpeg expects behind the data, which the plain vector does not have.
    if (pkt && av_bsf_init(bsf) >= 0 && av_new_packet(pkt, int(keyFrame.size())) >= 0) {
        std::copy(keyFrame.begin(), keyFrame.end(), pkt->data);
        // Sending moves the packet's contents into the filter and leaves pkt blank, so the same
        // packet can receive the result.
        if (av_bsf_send_packet(bsf, pkt) >= 0 && av_bsf_receive_packet(bsf, pkt) >= 0) {
            size_t size = 0;
            const uint8_t* data = av_packet_get_side_data(pkt, AV_PKT_DATA_NEW_EXTRADATA, &size);
            if (data)
                out.assign(data, data + size);
        }
    }
    av_packet_free(&pkt);
    av_bsf_free(&bsf);
    return out;
}

// The state of the copied sound stream across all recordings. Positions are whole samples, so
// rounding to microseconds does not add up from frame to frame; silence is one encoded frame,
// written as often as needed.
struct CopiedSound {
    int index = -1;
    int64_t next = 0; // clip position of the next frame, in samples
    int rate = 0;
    int frame = 1024;
    std::vector<uint8_t> silence;
};

bool WriteBytes(Job& job, int index, const std::vector<uint8_t>& bytes, int64_t ptsUs,
                int64_t dtsUs, int64_t durationUs, bool key)
{
    AVPacket* pkt = av_packet_alloc();
    if (!pkt || av_new_packet(pkt, int(bytes.size())) < 0) {
        av_packet_free(&pkt);
        job.error = "out of memory";
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), pkt->data);
    pkt->stream_index = index;
    pkt->pts = ptsUs;
    pkt->dts = dtsUs;
    pkt->duration = durationUs;
    if (key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    const bool ok = job.writer.Write(pkt, job.error);
    av_packet_free(&pkt);
    return ok;
}

// A stored packet (number i of the recording) read straight into the packet the muxer takes,
// checked. A damaged packet fails the export, or with skipped given is left out and reported
// there.
bool CopyPacket(Job& job, const PieceReader& reader, size_t i, int index, int64_t ptsUs,
                int64_t dtsUs, int64_t durationUs, bool* skipped = nullptr)
{
    const PacketEntry& p = reader.Packets()[i];
    AVPacket* pkt = av_packet_alloc();
    if (!pkt || av_new_packet(pkt, int(p.size)) < 0) {
        av_packet_free(&pkt);
        job.error = "out of memory";
        return false;
    }
    if (!reader.ReadPacket(i, pkt->data)) {
        av_packet_free(&pkt);
        if (skipped) {
            *skipped = true;
            return true;
        }
        job.error = "the recording " + reader.Name() + " cannot be read: a packet is damaged";
        return false;
    }
    pkt->stream_index = index;
    pkt->pts = ptsUs;
    pkt->dts = dtsUs;
    pkt->duration = durationUs;
    if (p.key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    const bool ok = job.writer.Write(pkt, job.error);
    av_packet_free(&pkt);
    return ok;
}

// Frames of silence up to a clip position (within half a frame).
bool FillSilence(Job& job, CopiedSound& s, int64_t until)
{
    // Whole frames only, so next ends at most half a frame from the target. With 1024-sample
    // frames and next at 0, a target of 1500 takes one frame (1024 + 512 is past it), while 1537
    // takes two and ends at 2048.
    while (s.next + s.frame / 2 < until) {
        const int64_t us = av_rescale(s.next, kMicros, s.rate);
        if (!WriteBytes(job, s.index, s.silence, us, us, av_rescale(s.frame, kMicros, s.rate),
                        true))
            return false;
        s.next += s.frame;
    }
    return true;
}

} // namespace

bool ExportAsRecorded(Job& job)
{
    const int channel = job.request.channels == Channels::Rear ? 1 : 0;
    const bool soundWanted = job.request.sound && job.shape.sound;
    const bool copySound = soundWanted && job.shape.audio.codec == PacketStream::Codec::Aac &&
                           !job.shape.audio.setup.empty();
    int videoIndex = -1;
    CopiedSound copied;
    SoundTrack encoded;
    std::vector<uint8_t> bytes;

    for (size_t n = 0; n < job.pieces.size(); ++n) {
        const Piece& piece = job.pieces[n];
        PieceReader reader;
        if (!reader.Open(job, piece, job.error))
            return false;
        const int vs = VideoStream(reader, channel);
        const int as = SoundStream(reader);
        const PacketStream& video = reader.Streams()[size_t(vs)];
        const KeyCut cut = CutAtKeys(reader, vs, ToStream(video, piece.fromMs * 1000),
                                     ToStream(video, piece.toMs * 1000));
        if (cut.packets.empty()) {
            job.error = "the recording " + piece.recording.name + " has no key frame";
            return false;
        }
        const int64_t startUs = FromStream(video, cut.startPts);
        const int64_t endUs = FromStream(video, cut.endPts);
        const int64_t clipStart = job.lengthUs;

        if (n == 0) {
            // The first picture's time and the streams' set-up make the file's head.
            if (!ReadPacket(reader, cut.packets.front(), bytes, job.error))
                return false;
            PacketStream info = video;
            info.setup = ParameterSets(bytes);
            AVCodecParameters* par = avcodec_parameters_alloc();
            FillParameters(info, par);
            videoIndex = job.writer.AddStream(par, 1, 90000);
            avcodec_parameters_free(&par);
            if (videoIndex < 0) {
                job.error = "cannot add the pictures to the MP4 file";
                return false;
            }
            if (copySound) {
                par = avcodec_parameters_alloc();
                FillParameters(job.shape.audio, par);
                copied.rate = int(job.shape.audio.sampleRate);
                copied.index = job.writer.AddStream(par, 1, copied.rate);
                avcodec_parameters_free(&par);
                copied.silence =
                    SilentAacFrame(copied.rate, job.shape.audio.audioChannels, copied.frame);
                if (copied.index < 0 || copied.silence.empty()) {
                    job.error = "cannot add the sound to the MP4 file";
                    return false;
                }
            } else if (soundWanted &&
                       !encoded.Open(int(job.shape.audio.sampleRate), job.shape.audio.audioChannels,
                                     job.writer, job.error)) {
                return false;
            }
            job.firstMs = piece.StartMs() + startUs / 1000;
            if (!job.writer.Start(StartMetadata(job, reader, startUs), job.error))
                return false;
        }

        const bool soundHere = soundWanted && as >= 0;
        if (soundWanted && !copySound &&
            !encoded.BeginPiece(soundHere ? &reader.Streams()[size_t(as)] : nullptr, startUs,
                                endUs - startUs, clipStart, job.error))
            return false;
        std::vector<char> take(reader.Packets().size(), 0);
        for (size_t i : cut.packets)
            take[i] = 1;
        const auto& packets = reader.Packets();
        for (size_t i = 0; i < packets.size(); ++i) {
            const auto& p = packets[i];
            if (job.Stopped())
                return false;
            if (take[i]) {
                const int64_t pts = clipStart + FromStream(video, p.pts) - startUs;
                if (!CopyPacket(job, reader, i, videoIndex, pts,
                                clipStart + FromStream(video, p.dts) - startUs,
                                FromStream(video, p.duration)))
                    return false;
                job.Progress(pts);
                continue;
            }
            if (!soundHere || p.stream != as)
                continue;
            const PacketStream& sound = reader.Streams()[size_t(as)];
            const int64_t atUs = FromStream(sound, p.pts);
            const int64_t lengthUs = FromStream(sound, p.duration ? p.duration : 1024);
            if (atUs + lengthUs <= startUs || atUs >= endUs)
                continue;
            if (!copySound) {
                // A damaged sound frame is left out; the gap is silence.
                std::string damaged;
                if (ReadPacket(reader, i, bytes, damaged) && !encoded.Feed(bytes, p.pts, job.error))
                    return false;
                continue;
            }
            // The frame's place in the clip, in samples: frames that would overlap the one
            // before are left out, a gap before it is filled with silence.
            const int64_t at = av_rescale(clipStart + atUs - startUs, copied.rate, kMicros);
            if (at + copied.frame / 2 < copied.next)
                continue;
            if (!FillSilence(job, copied, at))
                return false;
            const int64_t us = av_rescale(copied.next, kMicros, copied.rate);
            bool skipped = false; // a damaged frame: the next one's gap is filled with silence
            if (!CopyPacket(job, reader, i, copied.index, us, us, lengthUs, &skipped))
                return false;
            if (!skipped)
                copied.next += av_rescale(lengthUs, copied.rate, kMicros);
        }
        job.lengthUs += endUs - startUs;
        if (copySound && !FillSilence(job, copied, av_rescale(job.lengthUs, copied.rate, kMicros)))
            return false;
        if (soundWanted && !copySound && !encoded.EndPiece(job.error))
            return false;
        // The track of the marked stretch, whatever the key frames add around it.
        job.track.push_back(
            {piece.recording.name, FixesWithin(reader.Gps(), piece.fromMs, piece.toMs)});
    }
    if (soundWanted && !copySound && !encoded.Finish(job.error))
        return false;
    return true;
}

} // namespace tovra::clip
