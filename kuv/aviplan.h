// What a recording's AVI copy will hold, worked out before anything is written: the time
// base of each AVI stream and every packet's decode and presentation time in it. The AVI
// muxer stamps frames by their count (it fills a gap in the decode times with empty
// frames) and refuses decode times that do not increase, so a recording whose stored values
// would give a refused, endless or unreadable AVI is found here. The same plan decides
// whether the library copies a recording and whether the card tool's check passes it.
#pragma once

#include "kuv/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::kuv
{

// The fastest frame grid an AVI copy uses; a video whose frames come closer together is
// put on this grid, each frame at least one step after the one before.
inline constexpr int64_t kMaxAviFrameRate = 240;
// The most frames (counting the empty ones that fill gaps) one AVI stream may hold.
inline constexpr int64_t kMaxAviFrames = int64_t(1) << 21;
// The most empty frames the AVI muxer writes to fill one gap between two frames; it refuses
// a frame that comes later than that.
inline constexpr int64_t kMaxAviSkippedFrames = 60000;

struct AviTimeBase {
    int64_t num = 1;
    int64_t den = 1;
};

struct AviPlan {
    std::vector<AviTimeBase> timeBase; // per stored stream
    std::vector<int64_t> dts;          // per packet, in its stream's AVI time base, from 0
    std::vector<int64_t> pts;
};

// Empty when the streams and packets make an AVI that the muxer takes and a player reads
// (codec set-up bytes well-formed, decode times increasing, frame count bounded); else why
// not.
std::string PlanAvi(const std::vector<StreamInfo>& streams, const std::vector<PacketInfo>& packets,
                    AviPlan& out);

// The parts of an AAC set-up (AudioSpecificConfig) a player needs to open the stream: an
// object type and a sampling rate index that exists. Empty set-up bytes pass (the stream
// then carries its own headers).
bool AacSetupIsUsable(const std::vector<uint8_t>& setup);

// Whether bytes look like a whole JPEG file: the start-of-image marker first and the
// end-of-image marker last.
bool IsWholeJpeg(const uint8_t* data, size_t size);

} // namespace tovra::kuv
