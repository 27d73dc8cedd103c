// The two telemetry buffers a card hands out with a recording, in their public byte layout
// (little-endian), and the one reader of each: the player's GPS and G-sensor tracks, the
// viewer's clip input and the container library's own checks all read them here.
//
// GPS: records of 136 bytes {uint32 second from the start, uint32 length 1..127, 128 bytes
// of sentence text}; at most 70 records; the record after the last one has length 0.
// G-sensor: int32 size = 4 + 12 x samples (0 without samples), then x, y, z floats per
// sample; at most 1365 samples fit.
//
// Plain functions on any thread; no Qt.
#pragma once

#include "base/gpssentence.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra
{

// The size of each buffer (the library's KUV_TELEMETRY_BUFFER).
inline constexpr int kTelemetryBufferSize = 16384;
inline constexpr int kGpsRecordSize = 136;
inline constexpr int kGpsMaxRecords = 70;
inline constexpr int kGpsMaxText = 127;
inline constexpr int kGsensorReadingSize = 12;

// The sentences of a GPS buffer (kTelemetryBufferSize bytes), in order, up to the first
// record whose length is 0 or beyond kGpsMaxText. A sentence keeps its bytes as stored.
std::vector<base::GpsSentence> ReadGpsBuffer(const std::uint8_t* buffer);

struct GsensorReading {
    float x = 0, y = 0, z = 0;
};
struct GsensorBufferContent {
    std::int32_t size = 0; // the size field as stored
    // Every sample that begins before the size and lies wholly in the buffer.
    std::vector<GsensorReading> readings;
};
// What a G-sensor buffer (kTelemetryBufferSize bytes) holds.
GsensorBufferContent ReadGsensorBuffer(const std::uint8_t* buffer);

} // namespace tovra
