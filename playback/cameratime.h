// The camera's clock as the viewer uses it: the offset a recording's moments are on (the
// user's setting, else learnt from the recording's GPS fixes, else the desktop's zone) and
// the instant of a position in a recording. The labels, the stills, the clips and the track
// files all take their moments from InstantOf, so that one picture has one time everywhere.
//
// Plain functions, called on the UI thread.
#pragma once

#include "playback/regional.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tovra
{

// The offset learnt from the fixes of a 16384-byte GPS buffer of the recording with that
// name; empty when the name holds no time or the buffer no valid fix.
std::optional<int> LearnUtcOffsetMinutes(const QString& recordingName, const uint8_t* gpsBuffer);

// The user's offset when set (mirror.ini or the command line), else the learnt one, else
// the desktop's.
int CameraUtcOffsetFor(const RegionalSettings& regional, std::optional<int> learnt);

// The moment positionMs into the recording, carrying the camera's offset: date() and time()
// read the camera's clock (the names, the picture's own clock), toUTC() gives true UTC.
// Invalid when the name holds no date and time.
QDateTime InstantOf(const QString& recordingName, int64_t positionMs, int utcOffsetMinutes);
// The recording's start from its name (20YY-MM-DD hh:mm:ss on the camera's clock, which runs
// cameraUtcOffsetMinutes east of UTC); invalid when the name holds no date.
QDateTime RecordingStart(const QString& name, int cameraUtcOffsetMinutes);

} // namespace tovra
