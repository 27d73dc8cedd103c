// The plain parts of a clip: which recordings a stretch of a day covers and which part of
// each, the GPS fixes of the recordings as numbers, the stamp's text for a moment, and the
// texts the clip's file carries (its creation time, its position, the GPX track beside it).
// No media is touched here.
//
// Times on the camera's clock (the recordings' names and start times) count milliseconds
// since 1970 with no time zone; the camera runs on UTC+9, the GPS sentences on UTC.
// Every number is written the same way whatever the desktop's locale.
#pragma once

#include "base/gpssentence.h"
#include "media/cardseam.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::clip
{

// The camera's clock runs nine hours ahead of UTC.
inline constexpr int64_t kCameraUtcOffsetMs = 9 * 3600 * 1000LL;

// One recording's share of a stretch: from fromMs to toMs after its start.
struct Piece {
    ListedRecording recording;
    int64_t fromMs = 0;
    int64_t toMs = 0;
    // The cameras the recording has (a recording of one camera in a clip of both).
    bool hasFront = true;
    bool hasRear = true;
    int64_t StartMs() const { return recording.startMs; }
};

// The video recordings of the card that the stretch [fromMs, toMs) overlaps, in time order,
// each with its share. A recording that starts inside one already taken (an event recording
// beside the continuous one of the same minute) is left out, so no moment is shown twice;
// the time between recordings is skipped. Empty, with the reason in error, when the stretch
// is empty or holds no recording.
//
// `readable`, when given, tells whether the library reads a recording (its values checked
// against its packets). One it refuses stays in the plan, so that reading it tells why, but
// its listed length is not trusted: it takes no time away from the recordings after it.
std::vector<Piece> PlanPieces(const CardSeam& card, int64_t fromMs, int64_t toMs,
                              std::string& error,
                              const std::function<bool(const ListedRecording&)>& readable = {});

// "20161231_153000" (or a recording's name that starts so) as camera time; empty when it does
// not read as a date and time.
std::optional<int64_t> ParseMoment(std::string_view text);
// "2016-12-31 15:30:00" of a camera time.
std::string MomentText(int64_t cameraMs);

// A fix of an RMC sentence.
struct Fix {
    int64_t utcMs = 0;
    bool valid = false;
    double latitude = 0;  // decimal degrees, negative in the south
    double longitude = 0; // decimal degrees, negative in the west
    double speedKmh = 0;
    std::optional<double> course; // degrees from true north
};
// Empty when the text is no RMC sentence with a time and date.
std::optional<Fix> ParseRmc(std::string_view sentence);

// The fix the viewer shows at a moment of a recording: the first record stamped at the
// current second or later (a record stamped s holds the fix of second s). Empty when there
// is none or it is not a valid fix.
std::optional<Fix> FixAt(const std::vector<base::GpsSentence>& records, int64_t msIntoRecording);

// "2016-12-31 15:30:12  |  45 km/h  |  37.518723, 127.018723", or the time and
// "GPS 정보 없음" without a fix: the evidence stills' stamp.
std::string StampText(int64_t cameraMs, const std::optional<Fix>& fix);

// "2016-12-31T06:30:12.000000Z": the container's creation time of a camera time, for a
// camera clock running utcOffsetMs ahead of UTC.
std::string CreationTimeText(int64_t cameraMs, int64_t utcOffsetMs = kCameraUtcOffsetMs);
// "+37.518723+127.018723/": a position in ISO 6709.
std::string Iso6709(double latitude, double longitude);
// Fixed-point text of a number with the given decimals, the same in every locale.
std::string FixedText(double value, int decimals);

// The valid fixes of a recording stamped within [fromMs, toMs) of it.
std::vector<Fix> FixesWithin(const std::vector<base::GpsSentence>& records, int64_t fromMs,
                             int64_t toMs);

struct TrackPart {
    std::string name; // the recording's name
    std::vector<Fix> fixes;
};
// GPX 1.1: one track named title, one segment for each recording with fixes, each point with
// its time, and speed and course in the track point extension.
std::string GpxText(const std::vector<TrackPart>& parts, const std::string& title);

} // namespace tovra::clip
