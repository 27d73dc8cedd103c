// The two 16384-byte telemetry buffers of KUV_Make_Play_File, in the byte layouts the
// viewer reads.
//
// GPS: records of 136 bytes {uint32 second from the start, uint32 length 1..127, 128 bytes
// of sentence text}; at most 70 records; the rest of the buffer is zero, so the record
// after the last one has length 0.
// G-sensor: int32 size = 4 + 12 x samples (0 without samples), then x, y, z floats per
// sample; at most 1365 samples.
#pragma once

#include "kuv/format.h"

#include <cstdint>
#include <vector>

namespace tovra::kuv
{

// The one size of both buffers, as the library's callers know it.
inline constexpr size_t kTelemetryBufferSize = KUV_TELEMETRY_BUFFER;

void FillGpsBuffer(const std::vector<GpsRecord>& records, uint8_t* buffer);
void FillGsensorBuffer(const std::vector<GsensorSample>& samples, uint8_t* buffer);

// The reverse, for tests and the card tool: what a filled buffer holds.
std::vector<GpsRecord> ReadGpsBuffer(const uint8_t* buffer);
std::vector<GsensorSample> ReadGsensorBuffer(const uint8_t* buffer);

} // namespace tovra::kuv
