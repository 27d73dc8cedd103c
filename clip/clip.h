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
// What cannot be read is left out the same way, and the answer says so: a recording that
// does not open, or lacks the one camera the clip shows, is left out whole; a damaged
// picture leaves out the stretch from the key frame before it to the key frame after it; a
// damaged sound frame is silence. With both cameras laid out, a recording of one camera has
// the other's place drawn black with a caption. The clip fails only when nothing is left.
//
// Threads: ExportClip runs on the calling thread (a worker of the window, or the card tool's
// main thread) and calls progress there; cancel may be set from any thread.
#pragma once

#include "media/cardseam.h"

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

// Why a clip was not made. The window and the card tool word these in their own language;
// the engine's error text (English) goes to the log.
enum class ClipFault {
    None,
    NoCard,
    NoOutput,
    BothCamerasNeedStamp, // side by side or in the corner as recorded
    EmptyStretch,         // the end does not come after the start
    NoRecording,          // no recording lies in the stretch
    Cancelled,
    OtherPictureSize, // as recorded: a recording unlike the first one (faultRecording)
    OtherPictureRate,
    OtherSound,
    NothingReadable, // every recording of the stretch was left out (see omissions)
    DiskFull,
    CannotWrite,    // the MP4 or GPX file cannot be made, written or renamed
    MediaToolFault, // a decoder, encoder or filter of this system refused the work
    BlurNeedsStamp, // a blur asked of a clip as recorded: its pictures are copied untouched
    BlurUnreadable, // the boxes of a recording cannot be had (faultRecording)
};
inline constexpr ClipFault kLastClipFault = ClipFault::BlurUnreadable;

// Why a recording of the stretch is missing from the clip, whole or in part.
enum class OmissionReason {
    Unreadable,      // the recording does not open: it is damaged
    CardGone,        // the card's file is gone or was replaced since it was listed
    DamagedPictures, // damaged pictures: the stretch around them is left out
    NoFrontPicture,  // the clip shows the front camera only and the recording has none
    NoRearPicture,   // the clip shows the rear camera only and the recording has none
    NoKeyFrame,      // no picture to start from
    FrontDrawnBlack, // both cameras: the front's place is black for this recording
    RearDrawnBlack,  // both cameras: the rear's place is black for this recording
};
inline constexpr OmissionReason kLastOmissionReason = OmissionReason::RearDrawnBlack;

struct Omission {
    std::string recording; // the recording's name
    OmissionReason reason = OmissionReason::Unreadable;
    int64_t ms = 0; // how much of its share of the stretch is left out (or drawn black)
};

// A box to blur on one camera's picture, in that picture's pixels.
struct BlurRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The boxes a stamped clip blurs on each camera's picture before the layout, so that the
// stamp drawn afterwards stays sharp. Called on ExportClip's thread.
class ClipBlur
{
public:
    virtual ~ClipBlur() = default;
    // For each recording of the stretch (again for each part of a recording split around
    // damage) before the clip takes any picture: false, with the reason, when its boxes
    // cannot be had; the clip then fails rather than go out with what it should hide.
    virtual bool Begin(const std::string& recording, std::string& error) = 0;
    // The boxes on the picture of camera (0 front, 1 rear) at ms within the recording, a
    // picture of width x height.
    virtual std::vector<BlurRect> At(const std::string& recording, int camera, int64_t ms,
                                     int width, int height) = 0;
};

struct ClipRequest {
    // The card, read through its seam on the exporting thread.
    std::shared_ptr<const CardSeam> card;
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
    // What to blur (stamped form only: a clip as recorded with a blur is refused); null:
    // nothing is blurred.
    std::shared_ptr<ClipBlur> blur;
    // Called now and then with the share done, 0..1.
    std::function<void(double)> progress;
    // Set to stop the export; it then fails with cancelled set and leaves no file.
    const std::atomic<bool>* cancel = nullptr;
    // The captions over the black place of a camera a recording does not have (both cameras
    // laid out); the window gives them in its language.
    std::string noFrontCaption = "no front picture";
    std::string noRearCaption = "no rear picture";
};

struct ClipResult {
    bool ok = false;
    bool cancelled = false;
    ClipFault fault = ClipFault::None;
    std::string faultRecording;          // the recording a fault names, when it names one
    std::string error;                   // why it failed, in English for the log
    std::string gpxPath;                 // the GPX written, empty when the stretch has no fix
    std::string removedGpx;              // a former clip's GPX of the same name, removed
    std::string gpxNote;                 // why such a GPX could not be removed
    int64_t durationMs = 0;              // the clip's length
    int64_t firstMs = 0;                 // the camera time of the clip's first picture
    std::vector<std::string> recordings; // the recordings it took, in order
    // The recordings of the stretch left out whole or in part, in time order; a clip is
    // whole when this is empty.
    std::vector<Omission> omissions;
};

ClipResult ExportClip(const ClipRequest& request);

// The GPX file's path beside an MP4's: the same name with the extension .gpx.
std::string GpxPathOf(const std::string& mp4Path);

} // namespace tovra::clip
