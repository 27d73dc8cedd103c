/*
 * Decodes the two telemetry buffers into sentences and readings, little-endian whatever the host's
 * byte order. Stored lengths and sizes are held to the layout's limits before the bytes they cover
 * are read.
 */
#include "media/telemetrybuffer.h"

#include <cstring>
#include <string>

namespace tovra
{
namespace
{

std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float Float(const std::uint8_t* p)
{
    const std::uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::vector<base::GpsSentence> ReadGpsBuffer(const std::uint8_t* buffer)
{
    std::vector<base::GpsSentence> out;
    for (int i = 0; i < kGpsMaxRecords; ++i) {
        const std::uint8_t* p = buffer + i * kGpsRecordSize;
        const std::uint32_t length = U32(p + 4);
        // Tested before the copy, so a bad length cannot carry the read past the record.
        if (length == 0 || length > std::uint32_t(kGpsMaxText))
            break;
        out.push_back({U32(p), std::string(reinterpret_cast<const char*>(p + 8), length)});
    }
    return out;
}

GsensorBufferContent ReadGsensorBuffer(const std::uint8_t* buffer)
{
    GsensorBufferContent out;
    out.size = std::int32_t(U32(buffer));
    // Size 28 gives samples at bytes 4 and 16, then stops; a zero or negative size gives none, and
    // a huge one ends with sample 1364, whose last byte is 16383.
    for (int i = 0; 4 + kGsensorReadingSize * i < out.size &&
                    4 + kGsensorReadingSize * (i + 1) <= kTelemetryBufferSize;
         ++i) {
        const std::uint8_t* p = buffer + 4 + kGsensorReadingSize * i;
        out.readings.push_back({Float(p), Float(p + 4), Float(p + 8)});
    }
    return out;
}

} // namespace tovra
