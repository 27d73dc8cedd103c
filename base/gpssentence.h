// One GPS sentence of a recording and the second of the recording it was taken in: what a
// card keeps for each fix, and what the camera's clock is learnt from.
#pragma once

#include <cstdint>
#include <string>

namespace tovra::base
{

struct GpsSentence {
    uint32_t second = 0; // whole seconds from the start of the recording
    std::string text;    // one NMEA sentence, 1..127 bytes, without line end
};

} // namespace tovra::base
