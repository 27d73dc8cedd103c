// The camera's clock against UTC. A recording's name and start time are on the camera's own
// clock (its local time, no zone); its GPS sentences carry UTC. The camera's offset is learnt
// from a recording's own fixes where it has one; a setting of the user goes over it and the
// desktop's zone stands in when neither tells. Every moment a feature shows or writes is made
// by InstantOf from a recording's start and a position in it, so that the still, the clip, the
// track files and the labels of one picture name the same instant.
//
// Plain functions on any thread; no Qt.
#pragma once

#include "base/gpssentence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::base
{

// Offsets from UTC as far as any zone of the world goes: UTC-14:00 to UTC+14:00.
inline constexpr int kMaxUtcOffsetMinutes = 14 * 60;

// Start time of a recording's name as seconds since 1970 on the camera's own clock (no time
// zone): "20161231_153000_N.avi" gives 2016-12-31 15:30:00. Empty when the digits do not read
// as a date and time.
std::optional<uint32_t> StartTimeOfName(const std::string& name);

// Seconds since 1970 on the camera's clock as a person reads them: "2016-12-31 15:30:00".
std::string CameraClockText(uint32_t seconds);

// The UTC time of a valid RMC fix (status 'A', a time and a date), seconds since 1970;
// empty for any other text.
std::optional<int64_t> FixUtcSeconds(std::string_view sentence);

// The camera clock's offset east of UTC in minutes, from the first valid fix of a recording
// that starts at startSeconds (camera clock): the camera's time of the record minus the
// fix's UTC time, rounded to the nearest quarter hour (a fix arrives a little after its
// second, and zones lie on quarter hours). Empty when no fix gives an offset within any zone.
std::optional<int> LearnUtcOffsetMinutes(int64_t startSeconds, const std::vector<GpsSentence>& gps);

// The offset a recording's moments are on: the user's setting when there is one, else the
// one learnt from the recording (or its card), else the desktop's.
int ResolveUtcOffsetMinutes(std::optional<int> setting, std::optional<int> learnt,
                            int desktopMinutes);

// One moment of a recording, on both clocks, in milliseconds since 1970.
struct Instant {
    int64_t cameraMs = 0; // the camera's clock, as the names and the burned-in clock read
    int64_t utcMs = 0;    // true UTC
    int utcOffsetMinutes = 0;
};

// The moment positionMs into a recording that starts at startSeconds on the camera's clock,
// utcOffsetMinutes east of UTC.
Instant InstantOf(int64_t startSeconds, int64_t positionMs, int utcOffsetMinutes);

} // namespace tovra::base
