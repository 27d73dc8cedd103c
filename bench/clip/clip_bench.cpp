// The clip engine against the ffmpeg command-line tool on the same streams, printed side by
// side:
//  - as recorded: ten one-minute recordings (1920x1080 front at 8 Mbit/s and 1280x720 rear
//    at 4 Mbit/s, 30 frames/s with B-frames, AAC sound) as one MP4 of the front and the
//    sound, against `ffmpeg -f concat -c copy` of the same ten files (goal: at most 1.2x);
//  - stamped: one minute of the front with the stamp, encoded with x264 at the same preset
//    and quality as `ffmpeg -vf drawtext -c:v libx264` of the same minute (goal: at most
//    1.2x), and its speed as a multiple of real time.
// The streams are made once into a cache folder (one minute encoded by ffmpeg, imported and
// stored ten times under consecutive names; the same file listed ten times for ffmpeg).
//   clip_bench [--copy-only] [CACHE_FOLDER]
#include "clip/clip.h"
#include "clip/clipplan.h"
#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "tools/kuvcard/cardseam.h"
#include "tools/kuvcard/importer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;
namespace fs = std::filesystem;

namespace
{

constexpr int kRecordings = 10;
constexpr int kCopyRuns = 5;
// 2017-01-01 12:00:00 on the camera's clock.
constexpr int64_t kStart = 1483272000000LL;
constexpr char kPreset[] = "veryfast";

std::string NameAt(int minute)
{
    char name[32];
    std::snprintf(name, sizeof name, "20170101_12%02d00_N.avi", minute);
    return name;
}

bool Run(const std::string& command)
{
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "clip_bench: failed: %s\n", command.c_str());
    return false;
}

bool MakeCache(const fs::path& cache)
{
    std::printf("making ten minutes of full-HD recordings in %s (once; this takes a while)\n",
                cache.c_str());
    std::fflush(stdout);
    fs::remove_all(cache);
    fs::create_directories(cache / "card");
    const std::string minute = (cache / "minute.mp4").string();
    const std::string rear = (cache / "rear.mp4").string();
    const std::string grain = ",noise=alls=12:allf=t";
    if (!Run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=60" + grain +
             " -f lavfi -i sine=frequency=330:sample_rate=44100:duration=60 -c:v libx264"
             " -preset ultrafast -bf 3 -g 30 -b:v 8M -pix_fmt yuv420p -c:a aac '" +
             minute + "'") ||
        !Run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=60" + grain +
             " -c:v libx264 -preset ultrafast -bf 3 -g 30 -b:v 4M -pix_fmt yuv420p '" + rear + "'"))
        return false;
    std::string error = kuv::CreateUnpaddedStore((cache / "card").string(), 64);
    std::ofstream list(cache / "list.txt");
    for (int i = 0; i < kRecordings && error.empty(); ++i) {
        kuvcard::ImportSpec recipe;
        recipe.name = NameAt(i);
        recipe.front = minute;
        recipe.rear = rear;
        kuv::Recording r;
        std::string note;
        if ((error = kuvcard::ImportRecording(recipe, r, note)).empty())
            error = kuv::AddRecording((cache / "card").string(), r);
        list << "file '" << minute << "'\n";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "clip_bench: %s\n", error.c_str());
        return false;
    }
    std::ofstream(cache / "complete") << "1\n";
    return true;
}

// Wall-clock and processor time of a step: this process's own, or its children's (the
// ffmpeg runs); processor time is the steadier figure on a shared machine.
struct Figure {
    double wall = 0;
    double cpu = 0;
};

class Meter
{
public:
    explicit Meter(bool children) : m_who(children ? RUSAGE_CHILDREN : RUSAGE_SELF)
    {
        m_cpu = Cpu();
    }
    Figure Read() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(),
                Cpu() - m_cpu};
    }

private:
    double Cpu() const
    {
        rusage u{};
        getrusage(m_who, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    int m_who;
    double m_cpu = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

Figure Median(std::vector<Figure> v)
{
    std::sort(v.begin(), v.end(), [](const Figure& a, const Figure& b) { return a.wall < b.wall; });
    return v[v.size() / 2];
}

double Size(const fs::path& p)
{
    std::error_code ec;
    return double(fs::file_size(p, ec)) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    // --copy-only leaves the stamped comparison (minutes on a busy machine) out.
    const bool copyOnly = argc > 1 && std::string(argv[1]) == "--copy-only";
    const int rest = copyOnly ? 2 : 1;
    const fs::path cache = argc > rest ? fs::path(argv[rest]) : fs::path(CLIP_BENCH_CACHE);
    if (!fs::exists(cache / "complete") && !MakeCache(cache))
        return 1;
    const fs::path out = cache / "out";
    fs::create_directories(out);
    const auto card = kuv::Card::Open((cache / "card").string());
    if (!card) {
        std::fprintf(stderr, "clip_bench: the cached card does not open\n");
        return 1;
    }

    // As recorded: ten minutes, a warm-up and then kCopyRuns runs of each, the medians.
    clip::ClipRequest copy;
    copy.card = kuvcard::SeamOfCard(card);
    copy.fromMs = kStart;
    copy.toMs = kStart + kRecordings * 60000LL;
    copy.output = (out / "copy.mp4").string();
    const std::string concat = "ffmpeg -nostdin -v error -y -f concat -safe 0 -i '" +
                               (cache / "list.txt").string() +
                               "' -map 0:v:0 -map 0:a -c copy -movflags +faststart '" +
                               (out / "concat.mp4").string() + "'";
    // The engine makes its file durable before it takes its name (fsync, then rename); the
    // same for ffmpeg's file is timed as a third figure.
    const std::string sync = "sync '" + (out / "concat.mp4").string() + "'";
    std::vector<Figure> copies, concats, synced;
    for (int run = -1; run < kCopyRuns; ++run) {
        Meter m(false);
        const clip::ClipResult r = clip::ExportClip(copy);
        const Figure engine = m.Read();
        if (!r.ok) {
            std::fprintf(stderr, "clip_bench: %s\n", r.error.c_str());
            return 1;
        }
        Meter f(true);
        if (!Run(concat))
            return 1;
        const Figure ffmpeg = f.Read();
        if (!Run(sync))
            return 1;
        if (run >= 0) {
            copies.push_back(engine);
            concats.push_back(ffmpeg);
            synced.push_back(f.Read());
        }
    }

    const Figure c = Median(copies), k = Median(concats), ks = Median(synced);
    std::printf("as recorded: 10 min, 1920x1080 front (of 1920x1080 + 1280x720, B-frames), AAC;\n"
                "medians of %d runs; wall clock, and processor time (user + system)\n",
                kCopyRuns);
    std::printf("  %-36s %7.3f s  cpu %7.3f s  (MP4 %.1f MB, synced to disk)\n", "clip engine",
                c.wall, c.cpu, Size(out / "copy.mp4"));
    std::printf("  %-36s %7.3f s  cpu %7.3f s  (MP4 %.1f MB, process start included)\n",
                "ffmpeg -f concat -c copy", k.wall, k.cpu, Size(out / "concat.mp4"));
    std::printf("  %-36s %7.3f s  cpu %7.3f s\n", "ffmpeg -f concat -c copy, then sync", ks.wall,
                ks.cpu);
    std::printf("  ratio (goal: at most 1.2): wall %.2f against ffmpeg, %.2f against ffmpeg and "
                "sync; cpu %.2f\n",
                c.wall / k.wall, c.wall / ks.wall, c.cpu / k.cpu);
    std::fflush(stdout);
    for (const char* f : {"copy.mp4", "copy.gpx", "concat.mp4"})
        fs::remove(out / f);
    if (copyOnly)
        return 0;

    // Stamped: the first minute, once each.
    clip::ClipRequest stamped = copy;
    stamped.toMs = kStart + 60000;
    stamped.stamp = true;
    stamped.preset = kPreset;
    stamped.output = (out / "stamped.mp4").string();
    Meter m(false);
    const clip::ClipResult r = clip::ExportClip(stamped);
    const Figure stamp = m.Read();
    if (!r.ok) {
        std::fprintf(stderr, "clip_bench: %s\n", r.error.c_str());
        return 1;
    }
    // The same stamp text, font, size and box (the recordings have no GPS track).
    std::ofstream(out / "stamp.txt") << clip::StampText(kStart, std::nullopt);
    const std::string drawtext = "drawtext=font='NanumSquare Bold':textfile='" +
                                 (out / "stamp.txt").string() +
                                 "':fontsize=38:fontcolor=white:box=1:boxcolor=black@0.75:"
                                 "boxborderw=11:x=11:y=h-th-11";
    const std::string encode =
        "ffmpeg -nostdin -v error -y -i '" + (cache / "minute.mp4").string() + "' -vf \"" +
        drawtext + "\" -c:v libx264 -preset " + kPreset +
        " -crf 20 -c:a aac -movflags +faststart '" + (out / "ffmpeg-stamped.mp4").string() + "'";
    Meter f(true);
    if (!Run(encode))
        return 1;
    const Figure ffmpegStamp = f.Read();

    std::printf("stamped: 1 min, 1920x1080 front, x264 preset %s, AAC; one run each\n", kPreset);
    std::printf("  %-36s %7.3f s  cpu %7.3f s  (MP4 %.1f MB, %.2fx real time)\n", "clip engine",
                stamp.wall, stamp.cpu, Size(out / "stamped.mp4"), 60.0 / stamp.wall);
    std::printf("  %-36s %7.3f s  cpu %7.3f s  (MP4 %.1f MB, %.2fx real time)\n",
                "ffmpeg drawtext + libx264", ffmpegStamp.wall, ffmpegStamp.cpu,
                Size(out / "ffmpeg-stamped.mp4"), 60.0 / ffmpegStamp.wall);
    std::printf("  ratio (goal: at most 1.2): wall %.2f, cpu %.2f\n", stamp.wall / ffmpegStamp.wall,
                stamp.cpu / ffmpegStamp.cpu);
    for (const char* f : {"stamp.txt", "copy.mp4", "copy.gpx", "concat.mp4", "stamped.mp4",
                          "stamped.gpx", "ffmpeg-stamped.mp4"})
        fs::remove(out / f);
    return 0;
}
