// The privacy blur's costs on 1080p pictures, printed side by side with their peers:
//  - tracking: pictures per second of one box followed through 300 generated pictures (a
//    plate driving across, a face growing), on the reduced copy as the viewer tracks,
//    against the same tracker on the full picture and against the faster KCF tracker
//    (goal: at least 30 pictures per second on two cores, `taskset -c 0,1`); the time spent
//    drawing the generated pictures is left out;
//  - blur: milliseconds per picture to blur one box, against a plain copy of the picture;
//  - detection: milliseconds per picture for the face and plate cascades.
//   privacy_bench
#include "scene.h"

#include "privacy/blur.h"
#include "privacy/boxtracker.h"
#include "privacy/detector.h"

#include <chrono>
#include <cstdio>

using namespace tovra::privacy;
using namespace tovra::privacy::test;

namespace
{

using Clock = std::chrono::steady_clock;

const cv::Size k1080(1920, 1080);
constexpr int kPictures = 300;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The scene's pictures with the time spent drawing them counted apart.
class TimedScene : public PictureSequence
{
public:
    explicit TimedScene(Scene& scene) : m_scene(scene) {}
    int Count() const override { return m_scene.Count(); }
    bool Read(int index, cv::Mat& picture) override
    {
        const auto start = Clock::now();
        const bool ok = m_scene.Read(index, picture);
        m_drawing += Seconds(start);
        return ok;
    }
    int64_t TimeMs(int index) const override { return m_scene.TimeMs(index); }
    double Drawing() const { return m_drawing; }
    void ResetDrawing() { m_drawing = 0; }

private:
    Scene& m_scene;
    double m_drawing = 0;
};

struct Tracked {
    double fps;
    int close;
};

Tracked TrackOnce(Scene& scene, const TrackOptions& options)
{
    TimedScene timed(scene);
    BoxTrack track;
    track.SetKey(0, scene.TrueBox(0, 0), 0);
    const auto start = Clock::now();
    Retrack(track, 0, timed, options, {});
    const double seconds = Seconds(start) - timed.Drawing();
    int close = 0;
    for (int i = 0; i < kPictures; ++i)
        close += track.At(i) && IoU(track.At(i)->rect, scene.TrueBox(0, i)) >= 0.5;
    return {(kPictures - 1) / seconds, close};
}

void BenchTracking()
{
    struct Case {
        const char* name;
        Target target;
    };
    const Case cases[] = {
        {"plate driving across", {Look::Plate, {200, 700, 180, 46}, {1500, 640, 200, 52}, 0}},
        {"face growing", {Look::Head, {1100, 400, 70, 84}, {900, 250, 220, 264}, -60}},
    };
    std::printf("tracking, 1080p, %d pictures      pictures/s  IoU>=0.5\n", kPictures);
    for (const Case& c : cases) {
        Scene scene(k1080, kPictures, {c.target});
        TrackOptions reduced;
        TrackOptions full;
        full.workArea = 1 << 30;
        TrackOptions kcf;
        kcf.method = TrackerMethod::Kcf;
        const Tracked a = TrackOnce(scene, reduced);
        const Tracked b = TrackOnce(scene, full);
        const Tracked k = TrackOnce(scene, kcf);
        std::printf("  %-22s CSRT reduced  %8.1f  %d/%d\n", c.name, a.fps, a.close, kPictures);
        std::printf("  %-22s CSRT full     %8.1f  %d/%d\n", "", b.fps, b.close, kPictures);
        std::printf("  %-22s KCF reduced   %8.1f  %d/%d\n", "", k.fps, k.close, kPictures);
    }
}

void BenchBlur()
{
    const cv::Rect boxes[] = {{800, 600, 200, 52}, {900, 300, 300, 350}};
    Scene scene(k1080, 1, {{Look::Plate, boxes[0], boxes[0], 0}, {Look::Head, boxes[1], boxes[1]}});
    cv::Mat source;
    scene.Read(0, source);
    constexpr int kRuns = 200;
    cv::Mat picture;
    auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i)
        source.copyTo(picture);
    const double copy = Seconds(start) / kRuns * 1000;
    std::printf("blur, 1080p picture                 ms/picture\n");
    std::printf("  plain copy (peer)                  %8.3f\n", copy);
    const char* names[] = {"one plate box 200x52", "one face box 300x350"};
    for (int b = 0; b < 2; ++b) {
        start = Clock::now();
        for (int i = 0; i < kRuns; ++i) {
            source.copyTo(picture);
            ApplyBlur(picture, {boxes[b]});
        }
        std::printf("  copy + %-27s %8.3f\n", names[b], Seconds(start) / kRuns * 1000);
    }
}

void BenchDetection()
{
    Detector detector;
    if (!detector.Load()) {
        std::printf("detection: the cascades of opencv-data are missing\n");
        return;
    }
    Scene scene(k1080, 20, {{Look::Plate, {200, 700, 180, 46}, {1500, 640, 200, 52}, 0}});
    cv::Mat picture;
    double seconds = 0;
    for (int i = 0; i < scene.Count(); ++i) {
        scene.Read(i, picture);
        const auto start = Clock::now();
        detector.Detect(picture);
        seconds += Seconds(start);
    }
    std::printf("detection, 1080p (searched at 960 wide)  ms/picture %8.1f\n",
                seconds / scene.Count() * 1000);
}

} // namespace

int main()
{
    BenchTracking();
    BenchBlur();
    BenchDetection();
    return 0;
}
