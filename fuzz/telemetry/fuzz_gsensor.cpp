// Feeds arbitrary bytes to the G-sensor track loader as a 16384-byte buffer with any size
// field and duration, then walks the track.
#include "playback/gsensortrack.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    int64_t duration = 0;
    std::memcpy(&duration, data, 8);
    std::vector<uint8_t> buffer(tovra::kTelemetryBufferSize, 0);
    std::memcpy(buffer.data(), data + 8, std::min<size_t>(size - 8, buffer.size()));
    tovra::GsensorTrack track;
    track.Load(buffer.data(), duration);
    (void)track.Find(duration / 2);
    (void)track.Find(0);
    return 0;
}
