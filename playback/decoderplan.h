// How much decoding a video stream is given: decoder threads sized to the pictures the
// stream must deliver each second at the playing speed, not to the processor count, and
// whether a graph must fall back to its key frames because full decoding of all its streams
// at that speed would not keep up on this machine.
//
// A decoder that decodes whole pictures on several threads holds one picture in flight per
// thread and delays its first output by as many pictures: a decoder started with one
// thread per processor takes memory by the processor count and, on a low-rate stream,
// holds back the first picture for more than a second of the recording.
//
// Plain arithmetic, callable on any thread.
#pragma once

#include <vector>

namespace tovra
{

// A video stream's load: its picture size and pictures per second (0 where unknown).
struct VideoLoad {
    int width = 0;
    int height = 0;
    double fps = 0;
};

// What one decoder thread is counted on for, in pixels a second: 1920x1080 at 30 pictures a
// second, which one desktop core of the last decade decodes in a third of the time.
inline constexpr double kPixelsPerThread = 1920.0 * 1080.0 * 30.0;
// What a thread of this machine gives at the most, pixels a second: three times the above
// (one core here decodes 1080p with B-frames at about 170 pictures a second), used only to
// tell whether full decoding can keep up.
inline constexpr double kPixelsPerCore = 3.0 * kPixelsPerThread;
// The share of that capacity playback may plan on; the rest is left to the scaling, the
// sound, the window and whatever else the machine runs.
inline constexpr double kPlannedShare = 0.7;
inline constexpr int kMaxDecoderThreads = 4;

// Pixels the stream delivers each second at `speed` (1.0 is the recording's own rate). An
// unknown size counts as 1920x1080, an unknown rate as 30 pictures a second.
double PixelRate(const VideoLoad& stream, double speed);

// Decoder threads for a stream played at `speed`: one per kPixelsPerThread of its pixel
// rate, at least one, at most kMaxDecoderThreads.
int DecoderThreads(const VideoLoad& stream, double speed);

// True when the graph's streams, each decoded on its threads (same order), cannot be decoded
// whole at `speed` on `processors` processors: then only their key frames are decoded.
bool KeyFramesOnly(const std::vector<VideoLoad>& streams, const std::vector<int>& threads,
                   double speed, int processors);

// The processors this process may run on (its affinity), at least one.
int UsableProcessors();

} // namespace tovra
