// The blur's cost in a stamped clip: one minute of 1920x1080 front and 1280x720 rear (30
// frames/s with B-frames, AAC sound) stamped side by side, without a blur and with one
// tracked box (a number plate's size, moving across the front picture on every picture),
// printed side by side, on two processors and on all of the machine's (goal: the blur adds
// at most 30 %). The processor time is the steadier figure on a shared machine. The minute
// is made once into a cache folder.
//   clipblur_bench [CACHE_FOLDER]
#include "clip/clip.h"
#include "clip/clipblur.h"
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

#include <sched.h>
#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;
namespace fs = std::filesystem;

namespace
{

// 2017-01-01 12:00:00 on the camera's clock.
constexpr int64_t kStart = 1483272000000LL;
constexpr char kName[] = "20170101_120000_N.avi";
constexpr int kPictures = 60 * 30;
constexpr int kRuns = 3;

bool Run(const std::string& command)
{
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "clipblur_bench: failed: %s\n", command.c_str());
    return false;
}

bool MakeCache(const fs::path& cache)
{
    std::printf("making a minute of full-HD recording in %s (once)\n", cache.c_str());
    std::fflush(stdout);
    fs::remove_all(cache);
    fs::create_directories(cache / "card");
    const std::string front = (cache / "front.mp4").string();
    const std::string rear = (cache / "rear.mp4").string();
    const std::string grain = ",noise=alls=12:allf=t";
    if (!Run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=60" + grain +
             " -f lavfi -i sine=frequency=330:sample_rate=44100:duration=60 -c:v libx264"
             " -preset ultrafast -bf 3 -g 30 -b:v 8M -pix_fmt yuv420p -c:a aac '" +
             front + "'") ||
        !Run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=60" + grain +
             " -c:v libx264 -preset ultrafast -bf 3 -g 30 -b:v 4M -pix_fmt yuv420p '" + rear + "'"))
        return false;
    std::string error = kuv::CreateUnpaddedStore((cache / "card").string(), 4);
    kuvcard::ImportSpec recipe;
    recipe.name = kName;
    recipe.front = front;
    recipe.rear = rear;
    kuv::Recording r;
    std::string note;
    if (error.empty() && (error = kuvcard::ImportRecording(recipe, r, note)).empty())
        error = kuv::AddRecording((cache / "card").string(), r);
    if (!error.empty()) {
        std::fprintf(stderr, "clipblur_bench: %s\n", error.c_str());
        return false;
    }
    std::ofstream(cache / "complete") << "1\n";
    return true;
}

// One plate-sized box a picture, crossing the front picture from left to right and growing.
privacy::BoxSet OneTrackedBox()
{
    privacy::BoxSet set;
    set.recording = kName;
    privacy::BoxTrack t;
    for (int i = 0; i < kPictures; ++i) {
        const double f = double(i) / (kPictures - 1);
        t.boxes[i] = {
            cv::Rect(int(100 + 1500 * f), int(600 - 100 * f), int(160 + 80 * f), int(40 + 20 * f)),
            privacy::BoxState::Tracked, int64_t(i) * 1000 / 30};
    }
    set.Add(std::move(t));
    return set;
}

struct Figure {
    double wall = 0;
    double cpu = 0;
};

double Cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool Export(const clip::ClipRequest& request, Figure& figure)
{
    const double cpu = Cpu();
    const auto start = std::chrono::steady_clock::now();
    const clip::ClipResult r = clip::ExportClip(request);
    figure = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              Cpu() - cpu};
    if (!r.ok)
        std::fprintf(stderr, "clipblur_bench: %s\n", r.error.c_str());
    fs::remove(request.output);
    fs::remove(clip::GpxPathOf(request.output));
    return r.ok;
}

Figure Median(std::vector<Figure> v)
{
    std::sort(v.begin(), v.end(), [](const Figure& a, const Figure& b) { return a.wall < b.wall; });
    return v[v.size() / 2];
}

// The plain and the blurred clip on the processors the process may use now: a warm-up, then
// kRuns of each in turn, the medians.
bool Pair(const clip::ClipRequest& plain, const char* where)
{
    clip::ClipRequest blurred = plain;
    blurred.blur = clip::BlurOfSets({OneTrackedBox()});
    blurred.output += ".blurred.mp4";
    Figure warm;
    if (!Export(plain, warm))
        return false;
    std::vector<Figure> plains, blurs;
    for (int run = 0; run < kRuns; ++run) {
        Figure a, b;
        if (!Export(plain, a) || !Export(blurred, b))
            return false;
        plains.push_back(a);
        blurs.push_back(b);
    }
    const Figure a = Median(plains), b = Median(blurs);
    std::printf("stamped side by side, 1 min of 1920x1080 + 1280x720 (B-frames), %s;\n"
                "medians of %d runs each\n",
                where, kRuns);
    std::printf("  %-26s %7.2f s  cpu %7.2f s  (%.2fx real time)\n", "without a blur", a.wall,
                a.cpu, 60.0 / a.wall);
    std::printf("  %-26s %7.2f s  cpu %7.2f s  (%.2fx real time)\n", "one tracked box blurred",
                b.wall, b.cpu, 60.0 / b.wall);
    std::printf("  the blur adds (goal: at most 30 %%): wall %+.1f %%, cpu %+.1f %%\n",
                100.0 * (b.wall / a.wall - 1), 100.0 * (b.cpu / a.cpu - 1));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    const fs::path cache = argc > 1 ? fs::path(argv[1]) : fs::path(CLIPBLUR_BENCH_CACHE);
    if (!fs::exists(cache / "complete") && !MakeCache(cache))
        return 1;
    clip::ClipRequest plain;
    plain.card = kuvcard::OpenCardSeam((cache / "card").string());
    if (!plain.card) {
        std::fprintf(stderr, "clipblur_bench: the cached card does not open\n");
        return 1;
    }
    plain.fromMs = kStart;
    plain.toMs = kStart + 60000;
    plain.channels = clip::Channels::Side;
    plain.stamp = true;
    plain.output = (cache / "plain.mp4").string();

    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    const std::string count = std::to_string(CPU_COUNT(&all)) + " processors";
    if (!Pair(plain, count.c_str()))
        return 1;
    // The encoder and the decoders size their threads by the processors the process may use.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    if (sched_setaffinity(0, sizeof two, &two) != 0 || !Pair(plain, "2 processors"))
        return 1;
    return 0;
}
