/*
 * Converts GPS sentences and G-sensor samples to and from fixed-size byte buffers. The Fill
 * functions clear the whole buffer first, and the Read functions rely on those zeros to find the
 * end of the data. Each caller's buffer must hold kTelemetryBufferSize bytes; records beyond the
 * limits are dropped without notice.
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
        // Cutting at kMaxGpsText leaves at least one zero byte after the text in its 128-byte
        // field.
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
    // The size counts its own four bytes: two samples give 4 + 12 * 2 = 28.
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
    std::vector<GpsRecord> out;
    for (int i = 0; i < kMaxGpsRecords; ++i) {
        const uint8_t* p = buffer + i * kGpsRecordSize;
        const uint32_t length = Get32(p + 4);
        // A length of 0 is the end mark; one above the limit also stops the reading, before any
        // text is copied.
        if (length == 0 || length > kMaxGpsText)
            break;
        out.push_back({Get32(p), std::string(reinterpret_cast<const char*>(p + 8), length)});
    }
    return out;
}

std::vector<GsensorSample> ReadGsensorBuffer(const uint8_t* buffer)
{
    std::vector<GsensorSample> out;
    const int32_t size = int32_t(Get32(buffer));
    // For a size of 28 the starts 4 and 16 pass and 28 does not, giving two samples. A size of 0
    // or a negative one gives none.
    for (int i = 0; i < kMaxGsensorSamples && 4 + 12 * i < size; ++i) {
        const uint8_t* p = buffer + 4 + i * kGsensorSampleSize;
        out.push_back({GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)});
    }
    return out;
}

} // namespace tovra::kuv
