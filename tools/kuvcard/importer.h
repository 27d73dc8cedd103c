// Real media into a recording: H.264 video (front, optional rear) and its sound copied
// packet by packet from any container FFmpeg reads, a GPS log of NMEA sentences and a
// G-sensor table. Nothing is re-encoded.
#pragma once

#include "kuv/format.h"

#include <string>

namespace tovra::kuvcard
{

struct ImportSpec {
    std::string name;
    std::string front;
    std::string rear;
    std::string gps;     // NMEA text, one sentence a line; the RMC sentences are kept
    std::string gsensor; // CSV of x,y,z lines (a header line is skipped)
    int gsensorRate = 10;
    std::string photo; // a JPEG, for a photo recording instead of video
};

// Empty on success, else the reason; warnings (sound left out) go to `note`.
std::string ImportRecording(const ImportSpec& recipe, kuv::Recording& out, std::string& note);

// The readers of the telemetry files, also used by the tests.
std::string ReadNmeaFile(const std::string& path, std::vector<kuv::GpsRecord>& out);
std::string ReadGsensorFile(const std::string& path, std::vector<kuv::GsensorSample>& out);

} // namespace tovra::kuvcard
