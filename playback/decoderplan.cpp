/*
 * Turns stream size, frame rate and playing speed into a pixel rate, from which both the thread
 * count and the key-frame fallback are worked out.
 */
#include "playback/decoderplan.h"

#include <sched.h>

#include <algorithm>
#include <cmath>

namespace tovra
{

double PixelRate(const VideoLoad& stream, double speed)
{
    const bool sized = stream.width > 0 && stream.height > 0;
    const double pixels = sized ? double(stream.width) * double(stream.height) : 1920.0 * 1080.0;
    const double fps = stream.fps > 0 && std::isfinite(stream.fps) ? stream.fps : 30.0;
    return pixels * fps * std::max(speed, 0.0);
}

int DecoderThreads(const VideoLoad& stream, double speed)
{
    // Slow playback is sized as normal speed; 2560x1440 at 30 gives 1.78, so two threads.
    const double wanted = std::ceil(PixelRate(stream, std::max(speed, 1.0)) / kPixelsPerThread);
    return static_cast<int>(std::clamp(wanted, 1.0, double(kMaxDecoderThreads)));
}

bool KeyFramesOnly(const std::vector<VideoLoad>& streams, const std::vector<int>& threads,
                   double speed, int processors)
{
    const double perThread = kPixelsPerCore * kPlannedShare;
    double total = 0;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const double rate = PixelRate(streams[i], speed);
        // A stream with no entry in threads counts as having one.
        const int own = i < threads.size() ? std::max(threads[i], 1) : 1;
        // A decoder cannot go faster than its own threads.
        if (rate > own * perThread)
            return true;
        total += rate;
    }
    // Streams that each pass alone can still fail together: two 1080p30 streams at double speed
    // need 4 units against 2.1 per processor.
    return total > std::max(processors, 1) * perThread;
}

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    // If the affinity call fails, one processor is assumed, so KeyFramesOnly gives way sooner.
    return 1;
}

} // namespace tovra
