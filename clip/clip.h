// The clip engine: a stretch of a day's recordings on a card saved as one MP4 (H.264 and
// AAC, index at the front) with the creation time of its first picture and its starting
// position in the container, and the stretch's GPS track as a GPX file of the same name
// beside it. The card tool and the viewer's clip window both call ExportClip.
//
// Two forms:
//  - as recorded: the stored pictures are copied, not encoded again; the clip starts at the
//    key frame at or before the start and ends at the key frame after the end. One channel
//    (front or rear) only; every recording must have the first one's picture size and sound.
//  - stamped: decoded, laid out (one channel, both side by side, or the front with the rear
//    in its upper right corner), stamped with the date and time, speed and position in the
//    lower left corner, and encoded again; cut to the picture. Recordings of another picture
//    size are scaled to the first one's.
// The time between recordings is skipped: the clip runs on with no gap in its times, and
// each recording's sound starts with its pictures (sound is padded or trimmed to them).
//
// Threads: ExportClip runs on the calling thread (a worker of the window, or the card tool's
// main thread) and calls progress there; cancel may be set from any thread.
#pragma once

#include "kuv/card.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra::clip
{

enum class Channels {
    Front,
    Rear,
    Side, // front and rear side by side
    Pip,  // the front with the rear as a small picture in its upper right corner
};

struct ClipRequest {
    std::shared_ptr<const kuv::Card> card;
    // The stretch on the camera's clock: milliseconds since 1970 as the recordings' names
    // count them (local time, no zone); the end is not included.
    int64_t fromMs = 0;
    int64_t toMs = 0;
    Channels channels = Channels::Front;
    bool stamp = false; // the stamped form; else as recorded
    bool sound = true;
    std::string output; // the MP4's path; the GPX goes beside it with the extension .gpx
    // How far the camera's clock runs ahead of UTC, for the creation time in the metadata:
    // the user's when cameraUtcOffsetSet; else learnt from the GPS fixes of the stretch's
    // first recording, with cameraUtcOffsetMinutes standing in when it has none.
    int cameraUtcOffsetMinutes = 9 * 60;
    bool cameraUtcOffsetSet = false;
    std::string preset = "veryfast"; // the H.264 encoder's speed preset (stamped form)
    // Called now and then with the share done, 0..1.
    std::function<void(double)> progress;
    // Set to stop the export; it then fails with cancelled set and leaves no file.
    const std::atomic<bool>* cancel = nullptr;
};

struct ClipResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;                   // why it failed, for a person to read
    std::string gpxPath;                 // the GPX written, empty when the stretch has no fix
    int64_t durationMs = 0;              // the clip's length
    int64_t firstMs = 0;                 // the camera time of the clip's first picture
    std::vector<std::string> recordings; // the recordings it took, in order
};

ClipResult ExportClip(const ClipRequest& request);

// The GPX file's path beside an MP4's: the same name with the extension .gpx.
std::string GpxPathOf(const std::string& mp4Path);

} // namespace tovra::clip
