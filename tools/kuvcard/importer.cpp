/*
 * Builds one recording from files on disk without re-encoding. ImportRecording checks the name,
 * reads the optional telemetry files, and then takes either a JPEG or video with its sound.
 * ReadStream is called once for each media stream; it collects the packets in source units, then
 * shifts and repairs their times. The front file's video must be read before its sound, because
 * the video sets the Origin that the sound is moved by. The functions return an empty string on
 * success and a reason otherwise, when the output may be partly filled.
 */
#include "tools/kuvcard/importer.h"

#include "kuv/aviplan.h"
#include "kuv/numbertext.h"
#include "tools/kuvcard/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace tovra::kuvcard
{
namespace
{

// Closes the file on each of ReadStream's many early returns; a context that was never opened is
// null and is ignored.
struct Input {
    AVFormatContext* ctx = nullptr;
    ~Input() { avformat_close_input(&ctx); }
};

// A null ctx also tells the read loop that the packets need no conversion.
struct Bsf {
    AVBSFContext* ctx = nullptr;
    ~Bsf() { av_bsf_free(&ctx); }
};

// The moment that becomes time 0 of a recording: the first picture of the file's video.
// The file's sound is moved by the same amount, so picture and sound keep their places.
struct Origin {
    // False until the first stream read with this Origin has set it; ts counts in units of tb.
    bool set = false;
    int64_t ts = 0;
    AVRational tb{1, 1};
};

// A packet still in the source's time units. The packets wait in this form because the earliest
// picture time is known only after the whole file has been read.
struct RawPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    bool key = false;
};

// The stream's packets in the stored form: H.264 as a byte stream (length-prefixed input
// is converted); video in the source's own time base, sound in samples; time stamps as the
// source has them, moved so that the video's first picture is shown at 0.
std::string ReadStream(const std::string& path, AVMediaType type, uint8_t channel,
                       EncodedStream& out, bool optional, std::string& note, Origin& origin)
{
    Input in;
    if (avformat_open_input(&in.ctx, path.c_str(), nullptr, nullptr) < 0)
        return "cannot open " + path;
    if (avformat_find_stream_info(in.ctx, nullptr) < 0)
        return "cannot read the streams of " + path;
    const int index = av_find_best_stream(in.ctx, type, -1, -1, nullptr, 0);
    // Missing sound is no error: out.packets stays empty, and the caller tests for that.
    if (index < 0)
        return optional ? "" : path + " has no video stream";
    AVStream* st = in.ctx->streams[index];
    const AVCodecParameters* par = st->codecpar;
    auto& info = out.info;
    Bsf bsf;
    AVRational tb;
    if (type == AVMEDIA_TYPE_VIDEO) {
        if (par->codec_id != AV_CODEC_ID_H264)
            return path + ": the video is not H.264 (" + avcodec_get_name(par->codec_id) + ")";
        // The limit also keeps both sizes within the 16 bits they are stored in.
        if (par->width <= 0 || par->height <= 0 || par->width > 8192 || par->height > 8192)
            return path + ": the picture size is not usable";
        if (st->time_base.num <= 0 || st->time_base.den <= 0)
            return path + ": the video has no time base";
        // The source's own clock: a variable frame rate keeps every frame's time.
        tb = st->time_base;
        info.kind = kuv::StreamKind::Video;
        info.codec = kuv::Codec::H264;
        info.channel = channel;
        info.width = uint16_t(par->width);
        info.height = uint16_t(par->height);
        // Extradata that starts with the byte 1 is an MP4-style configuration record, which means
        // length-prefixed units. A byte stream's extradata starts with a start code, thus with 0,
        // and is kept as it is.
        if (par->extradata_size > 0 && par->extradata[0] == 1) {
            const AVBitStreamFilter* f = av_bsf_get_by_name("h264_mp4toannexb");
            // The filter needs its parameters and input time base before av_bsf_init, so the comma
            // expression assigns the time base just ahead of that call.
            if (!f || av_bsf_alloc(f, &bsf.ctx) < 0 ||
                avcodec_parameters_copy(bsf.ctx->par_in, par) < 0 ||
                (bsf.ctx->time_base_in = st->time_base, av_bsf_init(bsf.ctx) < 0))
                return path + ": cannot convert the H.264 stream";
        } else if (par->extradata_size > 0) {
            info.extradata.assign(par->extradata, par->extradata + par->extradata_size);
        }
    } else {
        if (par->codec_id == AV_CODEC_ID_AAC) {
            info.codec = kuv::Codec::Aac;
            info.extradata.assign(par->extradata, par->extradata + par->extradata_size);
        } else if (par->codec_id == AV_CODEC_ID_PCM_S16LE) {
            info.codec = kuv::Codec::PcmS16le;
        } else {
            // Success with a note and no packets: the recording is made without sound.
            note = std::string("the sound of ") + path +
                   " is left out: " + avcodec_get_name(par->codec_id) +
                   " is not stored (AAC or 16-bit PCM only)";
            return "";
        }
        if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0 ||
            par->ch_layout.nb_channels > 8)
            return path + ": the sound's format is not usable";
        info.kind = kuv::StreamKind::Audio;
        info.sampleRate = uint32_t(par->sample_rate);
        info.audioChannels = uint8_t(par->ch_layout.nb_channels);
        // One tick is one sample, so at 48000 Hz a second is 48000 ticks.
        tb = AVRational{1, par->sample_rate};
    }
    info.timeBaseNum = uint32_t(tb.num);
    info.timeBaseDen = uint32_t(tb.den);
    // The source's bit rate is 64-bit; it is limited to 0..INT32_MAX before it is narrowed.
    info.bitRate = uint32_t(std::max<int64_t>(0, std::min<int64_t>(par->bit_rate, INT32_MAX)));

    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return "out of memory";
    std::vector<RawPacket> raw;
    // Checks and copies one packet; returns a reason, or an empty string when the packet was kept.
    // The copy is needed because the loop reuses pkt.
    auto keep = [&](AVPacket* p) -> std::string {
        if (p->size <= 0 || uint32_t(p->size) > kuv::kMaxPacketBytes)
            return path + ": a packet is too large to store";
        // A missing time stamp is replaced by the other one. If both are missing, dts is still
        // AV_NOPTS_VALUE at the test below and the import stops.
        const int64_t dts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
        const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : dts;
        if (dts == AV_NOPTS_VALUE)
            return path + ": a packet has no time stamp";
        raw.push_back({std::vector<uint8_t>(p->data, p->data + p->size), pts, dts, p->duration,
                       (p->flags & AV_PKT_FLAG_KEY) != 0});
        return "";
    };
    std::string error;
    while (error.empty() && av_read_frame(in.ctx, pkt) >= 0) {
        // av_read_frame returns packets of all streams, each holding a reference that has to be
        // released before pkt is filled again.
        if (pkt->stream_index != index) {
            av_packet_unref(pkt);
            continue;
        }
        if (bsf.ctx) {
            // A successful send takes over the packet's reference and leaves pkt blank, so the
            // same pkt can receive the filter's output.
            if (av_bsf_send_packet(bsf.ctx, pkt) < 0)
                error = path + ": cannot convert the H.264 stream";
            // One packet in may give several out or none; the filter is emptied before the next
            // one is read.
            while (error.empty() && av_bsf_receive_packet(bsf.ctx, pkt) == 0) {
                error = keep(pkt);
                av_packet_unref(pkt);
            }
        } else {
            error = keep(pkt);
        }
        // Releases the packet on the direct path and after a failed send; on a blank packet it
        // does nothing.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (!error.empty())
        return error;
    if (raw.empty())
        return path + " holds no packets";
    // Only the first stream read with this Origin sets it. For the front file that is the video,
    // and its sound then finds it set.
    if (!origin.set) {
        // The earliest presentation, not the first decode time: with reordered (B-) frames
        // the first decode time lies before the first picture.
        origin.ts = raw.front().pts;
        for (const auto& r : raw)
            origin.ts = std::min(origin.ts, r.pts);
        origin.tb = st->time_base;
        origin.set = true;
    }
    // Converts the origin into this stream's ticks: 3000 at 1/90000 s becomes 1600 samples at
    // 48000 Hz. Video has the same time base on both sides and keeps its exact value.
    const int64_t shift = av_rescale_q(origin.ts, origin.tb, tb);
    const auto rounding = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
    int64_t lastDts = INT64_MIN;
    for (auto& r : raw) {
        EncodedPacket e;
        e.pts = av_rescale_q_rnd(r.pts, st->time_base, tb, rounding) - shift;
        // With reordered frames this can be negative, as the first decode time may lie before the
        // first picture shown.
        int64_t dts = av_rescale_q_rnd(r.dts, st->time_base, tb, rounding) - shift;
        // A source without durations gives 0, which is raised to one tick.
        e.duration = std::max<int64_t>(1, av_rescale_q(r.duration, st->time_base, tb));
        if (type == AVMEDIA_TYPE_AUDIO) {
            // Sound before the first picture (an encoder's priming frame) is left out; a
            // frame that overlaps it starts at 0.
            if (e.pts + e.duration <= 0)
                continue;
            // A 1024-sample frame at -500 ends at 524, so it stays and is moved to 0. One at -1024
            // ends at 0 and was skipped above. The duration is not shortened.
            e.pts = std::max<int64_t>(e.pts, 0);
            dts = std::max<int64_t>(dts, 0);
        }
        // Decode times 0, 0, 1 become 0, 1, 2. The clamp to 0 just above can also produce such
        // repeats.
        if (dts <= lastDts)
            dts = lastDts + 1; // the stored stream's decode times strictly increase
        lastDts = dts;
        e.dts = dts;
        // A raised decode time may pass the presentation time: if dts goes from 5 to 6 while pts
        // is 5, pts becomes 6 too, since a picture can't be shown before it is decoded.
        e.pts = std::max(e.pts, dts);
        e.key = r.key;
        e.data = std::move(r.data);
        out.packets.push_back(std::move(e));
    }
    // raw was not empty, so this is reached only when all the sound lay before the first picture.
    if (out.packets.empty())
        return path + " holds no packets";
    return "";
}

// std::getline leaves the \r of Windows line ends in place; it is removed here, along with spaces
// at both ends.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

} // namespace

// Keeps the RMC sentences and passes over other lines. A bad RMC sentence fails the whole file.
std::string ReadNmeaFile(const std::string& path, std::vector<kuv::GpsRecord>& out)
{
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot open " + path;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // The length test comes first so that the fixed positions exist. Characters 1 and 2 name
        // the talker and are not compared, so $GPRMC and $GNRMC both match.
        if (line.size() < 6 || line[0] != '$' || line.compare(3, 3, "RMC") != 0)
            continue;
        if (line.size() > kuv::kMaxGpsText)
            return path + ": a sentence is longer than 127 bytes";
        // The characters are read as unsigned, so bytes above 0x7F are refused as large values and
        // never seen as negative ones.
        for (unsigned char c : line)
            if (c < 0x20 || c > 0x7E)
                return path + ": a sentence holds a character that is not printable ASCII";
        if (out.size() >= size_t(kuv::kMaxGpsRecords))
            return path + ": more than 70 RMC sentences (one a second, 70 at most)";
        // Numbered from 1 by order in the file; the time inside the sentence is not looked at.
        out.push_back({uint32_t(out.size() + 1), line});
    }
    if (out.empty())
        return path + ": no RMC sentence in the file (lines such as $GPRMC,...)";
    return "";
}

// Reads one sample a line, separated by commas, semicolons, tabs or spaces. An empty line is
// passed over but still counted, so that messages give the file's own line numbers.
std::string ReadGsensorFile(const std::string& path, std::vector<kuv::GsensorSample>& out)
{
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot open " + path;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = Trim(line);
        if (line.empty())
            continue;
        // Brings the separators down to commas and spaces, which the loop below skips in runs.
        for (char& c : line)
            if (c == ';' || c == '\t')
                c = ',';
        float v[3];
        const char* p = line.c_str();
        const char* last = p + line.size();
        bool ok = true;
        // Stops at the first value that can't be read. The later entries of v are then unset, and
        // the isfinite tests don't read them because ok is already false.
        for (int k = 0; k < 3 && ok; ++k) {
            const char* end = nullptr;
            v[k] = kuv::ReadFloat(p, last, end);
            // An end still at p means no number was read there.
            ok = end != p;
            p = end;
            // Ends at the latest at the string's terminating zero. Columns after the third value
            // are ignored.
            while (*p == ',' || *p == ' ')
                ++p;
        }
        // A value that is not a number (nan, inf) is as unusable as a word.
        ok = ok && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
        if (!ok) {
            if (out.empty() && lineNumber == 1)
                continue; // a header line
            return path + ": line " + std::to_string(lineNumber) + " is not x,y,z";
        }
        if (out.size() >= size_t(kuv::kMaxGsensorSamples))
            return path + ": more than 1365 samples";
        out.push_back({v[0], v[1], v[2]});
    }
    if (out.empty())
        return path + ": no x,y,z sample in the file";
    return "";
}

std::string ImportRecording(const ImportSpec& recipe, kuv::Recording& out, std::string& note)
{
    // Starts from an empty recording, so nothing of an earlier import stays in out.
    out = kuv::Recording();
    out.name = recipe.name;
    if (!kuv::IsPlainName(recipe.name.c_str()))
        return "not a plain file name of at most 39 bytes: " + recipe.name;
    // YYYYMMDD_hhmmss_ takes 8 + 1 + 6 + 1 = 16 characters, so the kind letter is at index 16. The
    // length is tested before it is read.
    const auto type =
        recipe.name.size() > 16 ? kuv::TypeOfKindLetter(recipe.name[16]) : std::nullopt;
    const auto start = kuv::StartTimeOfName(recipe.name);
    if (!type || !start)
        return "the name must read YYYYMMDD_hhmmss_K... with K one of N R I E P M J: " +
               recipe.name;
    out.type = *type;
    out.startTime = *start;
    std::string error;
    // Telemetry is read ahead of the media, for photos as well as for video.
    if (!recipe.gps.empty() && !(error = ReadNmeaFile(recipe.gps, out.gps)).empty())
        return error;
    if (!recipe.gsensor.empty() && !(error = ReadGsensorFile(recipe.gsensor, out.gsensor)).empty())
        return error;
    // The rate is 0 exactly when there are no samples; otherwise a rate of 0 or below is raised to
    // 1.
    out.gsensorRate = out.gsensor.empty() ? 0 : uint32_t(std::max(recipe.gsensorRate, 1));

    if (*type == kuv::kTypePhoto) {
        if (recipe.photo.empty() || !recipe.front.empty())
            return "a photo recording (kind J) takes --photo FILE.jpg";
        // Together with the opposite test for video below, this makes "jpg" in the name the mark
        // of a photo.
        if (recipe.name.find("jpg") == std::string::npos)
            return "a photo's name contains \"jpg\": " + recipe.name;
        std::ifstream in(recipe.photo, std::ios::binary);
        if (!in)
            return "cannot open " + recipe.photo;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        if (!kuv::IsWholeJpeg(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
            return recipe.photo + " is not a whole JPEG file (start and end markers)";
        if (data.size() > kuv::kMaxPhotoBytes)
            return recipe.photo +
                   " is larger than 1 MiB (1048576 bytes), which the viewer cannot take";
        out.photo.assign(data.begin(), data.end());
        return "";
    }
    if (recipe.front.empty() || !recipe.photo.empty())
        return "a video recording takes --front FILE (and no --photo)";
    if (recipe.name.find("jpg") != std::string::npos)
        return "only a photo's name may contain \"jpg\": " + recipe.name;

    // The front video is stream 0 and the rear one, if given, stream 1; the channel numbers passed
    // to ReadStream match.
    std::vector<EncodedStream> streams(1);
    // Each file has its own origin, so both cameras' first pictures fall on 0 even when the files'
    // clocks start at different values.
    Origin front, rear;
    if (!(error = ReadStream(recipe.front, AVMEDIA_TYPE_VIDEO, 0, streams[0], false, note, front))
             .empty())
        return error;
    if (!recipe.rear.empty()) {
        streams.emplace_back();
        if (!(error =
                  ReadStream(recipe.rear, AVMEDIA_TYPE_VIDEO, 1, streams.back(), false, note, rear))
                 .empty())
            return error;
    }
    // Read apart from the vector so that a stream without packets is not listed in the recording.
    // Sound comes last, as stream 1 or 2, and uses the front video's origin.
    EncodedStream audio;
    if (!(error = ReadStream(recipe.front, AVMEDIA_TYPE_AUDIO, 0, audio, true, note, front))
             .empty())
        return error;
    if (!audio.packets.empty())
        streams.push_back(std::move(audio));
    AssembleRecording(streams, out);
    return "";
}

} // namespace tovra::kuvcard
