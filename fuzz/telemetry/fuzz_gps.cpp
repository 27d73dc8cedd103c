// Feeds arbitrary bytes to the NMEA parser and to the GPS track loader: a sentence of any
// length, and a whole 16384-byte buffer read as records.
#include "playback/gpstrack.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tovra::GpsFix fix;
    tovra::ParseRmc(reinterpret_cast<const char*>(data), static_cast<int>(size), fix,
                    tovra::kKoreaUtcOffsetMinutes);
    tovra::HasValidStatus(reinterpret_cast<const char*>(data), static_cast<int>(size));

    std::vector<uint8_t> buffer(tovra::kTelemetryBufferSize, 0);
    std::memcpy(buffer.data(), data, std::min<size_t>(size, buffer.size()));
    tovra::GpsTrack track;
    track.Load(buffer.data());
    (void)track.StartEndText();
    for (int64_t ms : {0, 999, 1000, 35000, 70000, -5})
        (void)track.Step(ms);
    if (size >= 10)
        (void)tovra::ToDecimalDegrees(QString::fromLatin1(reinterpret_cast<const char*>(data), 10));
    return 0;
}
