// KUV_Make_Play_File against `ffmpeg -c copy` to AVI, on the same streams: a 60 s
// recording with a 1920x1080 front channel (8 Mbit/s), a 1280x720 rear channel (4 Mbit/s),
// both 30 frames/s, and AAC sound. The streams are encoded once into a cache folder (a
// card, and the same packets in a NUT file for ffmpeg); each run then times both copies,
// one after the other, several times, and prints the medians and their ratio.
//   kuv_bench [CACHE_FOLDER]
#include "kuv/KUVLib.h"
#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "tools/kuvcard/synth.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

using namespace tovra;
namespace fs = std::filesystem;

namespace
{

// Serves as the recording's name on the cached card, as the argument of KUV_Make_Play_File and as
// the AVI expected in the output folder, so the three must agree.
constexpr char kName[] = "20170101_120000_N.avi";
// Odd, so the sorted times have one middle value: Median takes index 5 / 2 = 2, the third of five.
constexpr int kRuns = 5;

// The recording's packets, unchanged, in a NUT file: ffmpeg's input for the same copy.
bool WriteNut(const kuv::Recording& r, const std::string& path)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, "nut", path.c_str()) < 0)
        return false;
    // Streams are added in the recording's order, which lets a packet's stream number serve as the
    // NUT stream index below.
    for (const auto& s : r.streams) {
        AVStream* st = avformat_new_stream(ctx, nullptr);
        st->time_base = AVRational{int(s.timeBaseNum), int(s.timeBaseDen)};
        AVCodecParameters* par = st->codecpar;
        if (s.kind == kuv::StreamKind::Video) {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = AV_CODEC_ID_H264;
            par->width = s.width;
            par->height = s.height;
            // Takes one tick of the time base as one frame: a base of 1/30 gives a rate of 30/1.
            st->avg_frame_rate = AVRational{int(s.timeBaseDen), int(s.timeBaseNum)};
            st->r_frame_rate = st->avg_frame_rate;
        } else {
            par->codec_type = AVMEDIA_TYPE_AUDIO;
            par->codec_id = AV_CODEC_ID_AAC;
            par->sample_rate = int(s.sampleRate);
            par->frame_size = 1024;
            av_channel_layout_default(&par->ch_layout, s.audioChannels);
            // Freeing the context frees this buffer with FFmpeg's own allocator, hence av_mallocz;
            // the zeroed tail is the padding FFmpeg's readers may touch past the data.
            par->extradata = static_cast<uint8_t*>(
                av_mallocz(s.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(s.extradata.begin(), s.extradata.end(), par->extradata);
            par->extradata_size = int(s.extradata.size());
        }
        par->bit_rate = s.bitRate;
    }
    // The header needs an open file, and the packets and trailer need a written header. A failure
    // in ok skips the later steps but still reaches the cleanup.
    bool ok = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(ctx, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    for (size_t i = 0; ok && i < r.packets.size(); ++i) {
        const auto& p = r.packets[i];
        const auto& s = r.streams[p.stream];
        av_packet_unref(pkt);
        ok = av_new_packet(pkt, int(p.size)) >= 0;
        if (!ok)
            break;
        std::copy_n(r.media.data() + p.offset, p.size, pkt->data);
        pkt->stream_index = p.stream;
        pkt->pts = p.pts;
        pkt->dts = p.dts;
        pkt->duration = p.duration;
        pkt->flags = (p.flags & kuv::kPacketKey) ? AV_PKT_FLAG_KEY : 0;
        // Writing the header may change a stream's time base, so the target is read back from ctx.
        // Had the muxer chosen 1/1000, pts 30 in 1/30 would become 1000.
        av_packet_rescale_ts(pkt, AVRational{int(s.timeBaseNum), int(s.timeBaseDen)},
                             ctx->streams[p.stream]->time_base);
        // Takes over the packet's data and leaves pkt blank for the next turn. Packets may be held
        // back to interleave the streams by dts; the trailer flushes them.
        ok = av_interleaved_write_frame(ctx, pkt) >= 0;
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(ctx) >= 0;
    avio_closep(&ctx->pb);
    avformat_free_context(ctx);
    return ok;
}

bool MakeCache(const fs::path& cache)
{
    std::printf("making the 60 s full-HD streams in %s (once; this takes a while)\n",
                cache.c_str());
    std::fflush(stdout);
    kuvcard::SynthSpec recipe;
    recipe.name = kName;
    recipe.seconds = 60;
    recipe.channels = 2;
    recipe.driveOffset = 0;
    // The two channels come to (8 + 4) Mbit/s x 60 s / 8 = 90 MB before sound. A cache marked
    // complete is reused as it stands, so new figures here need a rebuild, and main's printed
    // summary repeats them by hand.
    recipe.front = {1920, 1080, 30, 8000000, "ultrafast"};
    recipe.rear = {1280, 720, 30, 4000000, "ultrafast"};
    recipe.noise = true; // grain, so that the encoder spends the bit rate as a real scene would
    recipe.audioRate = 44100;
    kuv::Recording r;
    std::string error;
    if (!kuvcard::MakeSyntheticRecording(recipe, r, error)) {
        std::fprintf(stderr, "kuv_bench: %s\n", error.c_str());
        return false;
    }
    // Reached only once the streams are in memory, so a failed encode leaves the folder alone.
    // Everything in it goes, including what an interrupted run left.
    fs::remove_all(cache);
    fs::create_directories(cache / "card");
    // An empty string means success. The recording is added only if the store was created, and
    // error keeps the message of the step that failed.
    if (!(error = kuv::CreateUnpaddedStore((cache / "card").string(), 16)).empty() ||
        !(error = kuv::AddRecording((cache / "card").string(), r)).empty()) {
        std::fprintf(stderr, "kuv_bench: %s\n", error.c_str());
        return false;
    }
    if (!WriteNut(r, (cache / "streams.nut").string())) {
        std::fprintf(stderr, "kuv_bench: cannot write the NUT file\n");
        return false;
    }
    // Written last: main takes this file's presence to mean that card and NUT file were both
    // finished, and rebuilds the cache without it.
    std::FILE* done = std::fopen((cache / "complete").c_str(), "w");
    if (done)
        std::fclose(done);
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sorts its own copy, so the caller's run order stays; v must hold at least one value.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    const fs::path cache = argc > 1 ? fs::path(argv[1]) : fs::path(KUV_BENCH_CACHE);
    if (!fs::exists(cache / "complete") && !MakeCache(cache))
        return 1;
    const fs::path out = cache / "out";
    fs::create_directories(out);

    // One handle, opened before the clock starts, serves all runs, so opening the card is not part
    // of the times.
    KUV_HANDLE h = KUV_Create();
    if (KUV_Open(h, (cache / "card").c_str()) != 1 ||
        KUV_Set_Pcfolder(h, (out.string() + "/").c_str()) != 1) {
        std::fprintf(stderr, "kuv_bench: the cached card does not open\n");
        return 1;
    }
    // By default ffmpeg would pick a single video stream; -map 0 keeps both channels. -y
    // overwrites the previous run's AVI without asking.
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i '" +
                               (cache / "streams.nut").string() + "' -map 0 -c copy '" +
                               (out / "ffmpeg.avi").string() + "'";
    std::vector<uint8_t> gsensor(KUV_TELEMETRY_BUFFER), gps(KUV_TELEMETRY_BUFFER);
    std::vector<double> kuvTimes, ffmpegTimes;
    // One warm-up of each brings the streams into the page cache for both.
    for (int run = -1; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (KUV_Make_Play_File(h, kName, gsensor.data(), gps.data()) != 1) {
            std::fprintf(stderr, "kuv_bench: KUV_Make_Play_File failed\n");
            return 1;
        }
        const double kuvTime = Seconds(start);
        start = std::chrono::steady_clock::now();
        if (std::system(ffmpeg.c_str()) != 0) {
            std::fprintf(stderr, "kuv_bench: ffmpeg failed (is it installed?)\n");
            return 1;
        }
        const double ffmpegTime = Seconds(start);
        if (run >= 0) {
            kuvTimes.push_back(kuvTime);
            ffmpegTimes.push_back(ffmpegTime);
        }
    }
    KUV_Delete(h);

    const auto kuvSize = fs::file_size(out / kName);
    const auto ffmpegSize = fs::file_size(out / "ffmpeg.avi");
    const double k = Median(kuvTimes), f = Median(ffmpegTimes);
    std::printf("60 s, 1920x1080 + 1280x720 at 30 frames/s, AAC; %.1f MB of streams\n",
                double(fs::file_size(cache / "streams.nut")) / 1e6);
    std::printf("%-28s %8.3f s   (AVI %.1f MB, median of %d)\n", "KUV_Make_Play_File", k,
                double(kuvSize) / 1e6, kRuns);
    std::printf("%-28s %8.3f s   (AVI %.1f MB, median of %d, process start included)\n",
                "ffmpeg -c copy", f, double(ffmpegSize) / 1e6, kRuns);
    // Above 1 the library is the slower one: 0.30 s against 0.25 s gives 1.20, just within the
    // goal.
    std::printf("ratio KUV_Make_Play_File / ffmpeg: %.2f (goal: at most 1.2)\n", k / f);
    fs::remove(out / kName);
    fs::remove(out / "ffmpeg.avi");
    return 0;
}
