// Synthetic recordings for the demo card, the tests and the benchmark: a drive through
// the city centre with its GPS track, G-sensor samples with road noise and bumps, engine
// sound, and video frames that show their channel and the clock of each second in large
// characters. Everything is a function of its inputs, so a card comes out the same every
// time.
#pragma once

#include "kuv/format.h"
#include "tools/kuvcard/encoder.h"

#include <string>
#include <vector>

namespace tovra::kuvcard
{

struct SynthSpec {
    std::string name; // gives the start time and the kind letter
    int seconds = 60; // length of the recording
    int channels = 2; // 1: front only, 2: front and rear
    bool audio = true;
    bool gps = true;        // a GPS track (one fix a second)
    int invalidFrom = -1;   // fixes from this second ...
    int invalidTo = -1;     // ... up to this one are invalid ('V'), as in a tunnel
    bool parked = false;    // the car stands still (parking recordings)
    int driveOffset = 0;    // where in the drive the recording starts, in seconds
    std::vector<int> bumps; // seconds with a clear G-sensor spike (impact)
    int gsensorRate = 10;   // samples per second
    VideoSettings front{640, 360, 15, 0, "ultrafast"};
    VideoSettings rear{480, 270, 15, 0, "ultrafast"};
    bool noise = false; // grain over the picture, for realistic bit rates
    int audioRate = 22050;
    int utcOffsetMinutes = 9 * 60; // the camera's clock east of UTC (the names are on it)
};

// The city drive, second by second from its start (it loops).
struct DriveState {
    double latitude = 0, longitude = 0; // decimal degrees
    double speedKmh = 0;
    double course = 0;  // degrees from north
    double accel = 0;   // m/s^2 along the road
    double lateral = 0; // m/s^2 across it
};
DriveState DriveAt(double second);

// The RMC sentence of a fix; invalid fixes carry time and date only. The clock is the
// camera's local time, utcOffsetMinutes east of UTC; the sentence carries UTC, as receivers
// send it.
std::string RmcSentence(uint32_t localTime, const DriveState& state, bool valid,
                        int utcOffsetMinutes = 9 * 60);

std::vector<kuv::GpsRecord> SynthGps(const SynthSpec& recipe, uint32_t startTime);
std::vector<kuv::GsensorSample> SynthGsensor(const SynthSpec& recipe);
std::vector<float> SynthAudio(const SynthSpec& recipe);

// Paints frame `index` of a channel ("FRONT" or "REAR") showing the clock of that moment.
void PaintFrame(AVFrame* frame, const std::string& channel, uint32_t startTime, int index, int fps,
                double speedKmh, bool noise);

// Encodes the whole recording. False (with a reason) when an encoder fails.
bool MakeSyntheticRecording(const SynthSpec& recipe, kuv::Recording& out, std::string& error);
// A photo recording: one front picture as a JPEG.
bool MakeSyntheticPhoto(const std::string& name, int width, int height, kuv::Recording& out,
                        std::string& error);

} // namespace tovra::kuvcard
