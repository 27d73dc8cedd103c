/*
 * Ties a recording's name to moments on the camera's clock. The start time read from the name
 * serves both ways: matched against GPS sentences it gives the clock's offset from UTC, and
 * combined with an offset it gives a dated instant. CameraUtcOffsetFor sits between the two,
 * settling which offset applies. Nothing is kept between calls.
 */
#include "playback/cameratime.h"

#include "base/cameraclock.h"
#include "playback/gpstrack.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace tovra
{
namespace
{

std::optional<uint32_t> StartOf(const QString& recordingName)
{
    // A path or a playable copy's name still starts with the recording's own name.
    return base::StartTimeOfName(
        QFile::encodeName(QFileInfo(recordingName).fileName()).toStdString());
}

} // namespace

std::optional<int> LearnUtcOffsetMinutes(const QString& recordingName, const uint8_t* gpsBuffer)
{
    const std::optional<uint32_t> start = StartOf(recordingName);
    if (!start || !gpsBuffer)
        return std::nullopt;
    GpsTrack track;
    track.Load(gpsBuffer);
    std::vector<base::GpsSentence> sentences;
    for (int i = 0; i < track.RecordCount(); ++i) {
        const GpsRecord& r = track.Record(i);
        // Built from the stored length, so the text needs no terminating zero.
        sentences.push_back({r.time, std::string(r.text, r.length)});
    }
    return base::LearnUtcOffsetMinutes(*start, sentences);
}

int CameraUtcOffsetFor(const RegionalSettings& regional, std::optional<int> learnt)
{
    // The same field goes in twice: as the user's choice only when the flag is set, and always as
    // the last fallback, so with the flag off it must hold the desktop's offset.
    return base::ResolveUtcOffsetMinutes(regional.cameraUtcOffsetSet
                                             ? std::optional<int>(regional.cameraUtcOffsetMinutes)
                                             : std::nullopt,
                                         learnt, regional.cameraUtcOffsetMinutes);
}

QDateTime InstantOf(const QString& recordingName, int64_t positionMs, int utcOffsetMinutes)
{
    const std::optional<uint32_t> start = StartOf(recordingName);
    if (!start)
        return {};
    const base::Instant i = base::InstantOf(*start, positionMs, utcOffsetMinutes);
    // QTimeZone takes seconds: 120 minutes become 7200. The zone changes how date and time read,
    // not the instant.
    return QDateTime::fromMSecsSinceEpoch(i.utcMs, QTimeZone(utcOffsetMinutes * 60));
}

QDateTime RecordingStart(const QString& name, int cameraUtcOffsetMinutes)
{
    // The camera's clock: a fixed offset, whatever zone the computer is in.
    return InstantOf(name, 0, cameraUtcOffsetMinutes);
}

} // namespace tovra
