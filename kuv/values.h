// The checks of a recording's values against each other. A forger (or a confused writer)
// can put every checksum right after changing a value, so a recording is trusted only when
// its values also agree: the start time with its name, the index entry's list values with
// the recording's header, the length with the times of its packets, the time bases with
// both. Each check answers why a recording is refused, so that the card tool can print it.
//
// Pure functions of values already read; any thread.
#pragma once

#include "kuv/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::kuv
{

// The most pictures a second a video stream may carry on average.
inline constexpr int64_t kMaxPicturesPerSecond = 1000;

// How far a recording's stored length may stray from the one its pictures' times give:
// one second, or a twentieth of the length when that is more.
int64_t LengthToleranceMs(int64_t lengthMs);

// Empty when the start time is the moment the name gives ("20161231_153000_N.avi" starts
// at 2016-12-31 15:30:00 on the camera's clock); else why not. The lists show a recording
// at its name's moment and a clip finds it by its start time: the two must agree.
std::string CheckStartTime(const std::string& name, uint32_t startTime);

// Empty when an index entry's values agree with its recording's header (read when the card
// is listed): the start time with the name, the first list value with the length or the
// photo's size, the telemetry bits with the telemetry sections; else why not.
std::string CheckEntryValues(const IndexEntry& entry, const RecordingHeader& header);

// Empty when a video recording's length, list bits and streams agree with its packets: the
// length with the end of its pictures (within LengthToleranceMs), no stream running on past
// twice the length, pictures no denser than kMaxPicturesPerSecond, the channel and sound bits
// with the stream records; else why not.
std::string CheckRecordingValues(const IndexEntry& entry, const RecordingHeader& header,
                                 const std::vector<StreamInfo>& streams,
                                 const std::vector<PacketInfo>& packets);

} // namespace tovra::kuv
