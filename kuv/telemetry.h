// The two telemetry buffers of KUV_Make_Play_File, filled in their public byte layout
// (media/telemetrybuffer.h, which also reads them); the rest of a buffer is zero, so the
// GPS record after the last one has length 0.
#pragma once

#include "kuv/KUVLib.h"
#include "kuv/format.h"
#include "media/telemetrybuffer.h"

#include <cstdint>
#include <vector>

namespace tovra::kuv
{

static_assert(KUV_TELEMETRY_BUFFER == kTelemetryBufferSize);
static_assert(size_t(::tovra::kGpsRecordSize) == kGpsRecordSize &&
              ::tovra::kGpsMaxRecords == kMaxGpsRecords &&
              size_t(::tovra::kGpsMaxText) == kMaxGpsText);

void FillGpsBuffer(const std::vector<GpsRecord>& records, uint8_t* buffer);
void FillGsensorBuffer(const std::vector<GsensorSample>& samples, uint8_t* buffer);

// The reverse, for tests and the card tool: what a filled buffer holds (read by the one
// reader of media/telemetrybuffer.h).
std::vector<GpsRecord> ReadGpsBuffer(const uint8_t* buffer);
std::vector<GsensorSample> ReadGsensorBuffer(const uint8_t* buffer);

} // namespace tovra::kuv
