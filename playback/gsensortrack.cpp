#include "playback/gsensortrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovra
{
void GsensorTrack::Load(const uint8_t* buffer, int64_t durationMs)
{
    Reset();
    const GsensorBufferContent content = ReadGsensorBuffer(buffer);
    m_size = std::clamp(content.size, 0, kTelemetryBufferSize);
    const int64_t n = m_size / kGsensorReadingSize;
    if (n == 0)
        return; // a size below one sample gives no divisor and no samples
    const int64_t step = durationMs / n;
    for (int i = 0; i < int(content.readings.size()) && i < kGsensorSlots; ++i) {
        const GsensorReading& s = content.readings[static_cast<std::size_t>(i)];
        GsensorSample& slot = m_slots[static_cast<std::size_t>(i)];
        // The low 32 bits of step x (i + 1); multiplied unsigned, so that any duration
        // gives them without overflowing.
        slot.time = static_cast<uint32_t>(static_cast<uint64_t>(step) * uint64_t(i + 1));
        slot.x = s.x;
        slot.y = s.y;
        slot.z = s.z;
    }
}

void GsensorTrack::Reset()
{
    m_slots = {};
    m_size = 0;
}

const GsensorSample* GsensorTrack::Find(int64_t positionMs) const
{
    const uint32_t p = static_cast<uint32_t>(positionMs);
    for (const GsensorSample& s : m_slots)
        if (s.time > p)
            return &s;
    return nullptr;
}

QString GsensorTrack::Label(char axis, float value)
{
    // "nan" or "inf" from a card is no reading: the label shows no data.
    if (!std::isfinite(value))
        return ResetLabel(axis);
    return QString::asprintf("%c : %+.4f", axis, static_cast<double>(value));
}

QString GsensorTrack::ResetLabel(char axis)
{
    return QString::asprintf("%c : 0.0000", axis);
}

} // namespace tovra
