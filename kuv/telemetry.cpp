/*
 * Turns GPS records and G-sensor samples into fixed-size byte buffers and back. Filling zeroes the
 * whole buffer first and silently drops input beyond its capacity; reading is left to the shared
 * readers in tovra.
 */
#include "kuv/telemetry.h"

#include "kuv/bytes.h"

#include <algorithm>
#include <cstring>

namespace tovra::kuv
{

void FillGpsBuffer(const std::vector<GpsRecord>& records, uint8_t* buffer)
{
    std::memset(buffer, 0, kTelemetryBufferSize);
    const size_t count = std::min(records.size(), size_t(kMaxGpsRecords));
    for (size_t i = 0; i < count; ++i) {
        const auto& r = records[i];
        // A text cut to 127 bytes fills bytes 8 to 134 of its record, leaving a zero at byte 135.
        const size_t length = std::min(r.text.size(), kMaxGpsText);
        uint8_t* p = buffer + i * kGpsRecordSize;
        Put32(p, r.second);
        Put32(p + 4, uint32_t(length));
        std::memcpy(p + 8, r.text.data(), length);
    }
}

void FillGsensorBuffer(const std::vector<GsensorSample>& samples, uint8_t* buffer)
{
    std::memset(buffer, 0, kTelemetryBufferSize);
    const size_t count = std::min(samples.size(), size_t(kMaxGsensorSamples));
    if (count == 0)
        return;
    // The size counts its own four bytes: two samples give 4 + 24 = 28.
    Put32(buffer, uint32_t(4 + kGsensorSampleSize * count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = buffer + 4 + i * kGsensorSampleSize;
        PutFloat(p, samples[i].x);
        PutFloat(p + 4, samples[i].y);
        PutFloat(p + 8, samples[i].z);
    }
}

std::vector<GpsRecord> ReadGpsBuffer(const uint8_t* buffer)
{
    // Without the leading :: the call would find this function again and recurse without end.
    return ::tovra::ReadGpsBuffer(buffer);
}

std::vector<GsensorSample> ReadGsensorBuffer(const uint8_t* buffer)
{
    std::vector<GsensorSample> out;
    for (const GsensorReading& r : ::tovra::ReadGsensorBuffer(buffer).readings)
        out.push_back({r.x, r.y, r.z});
    return out;
}

} // namespace tovra::kuv
