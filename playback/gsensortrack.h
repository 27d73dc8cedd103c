// The G-sensor track of the opened recording: x, y, z samples (floats) from the card's
// G-sensor buffer (media/telemetrybuffer.h reads it), whose first four bytes bound the
// samples, each sample given a time spread evenly over the recording's duration.
#pragma once

#include "media/telemetrybuffer.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tovra
{

inline constexpr int kGsensorSlots = 2000;

struct GsensorSample {
    uint32_t time = 0; // ms from the start; 0 marks an empty slot
    float x = 0;
    float y = 0;
    float z = 0;
};

using GsensorSlots = std::array<GsensorSample, kGsensorSlots>;

class GsensorTrack
{
public:
    // Reads the samples from the buffer (exactly kTelemetryBufferSize bytes). A size field
    // beyond the buffer is bounded by it; a negative one counts as no data.
    void Load(const uint8_t* buffer, int64_t durationMs);
    void Reset();

    int GsensorSize() const { return m_size; }
    const GsensorSlots& Slots() const { return m_slots; }
    // The first sample whose time is past the position; null when none is.
    const GsensorSample* Find(int64_t positionMs) const;

    // "X : %+.4f" and friends for a sample; the reset texts have no sign. A value that is
    // not a finite number shows the reset text.
    static QString Label(char axis, float value);
    static QString ResetLabel(char axis);

private:
    GsensorSlots m_slots{};
    int m_size = 0;
};

} // namespace tovra
