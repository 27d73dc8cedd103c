#include "playback/cameratime.h"

#include "kuv/cameraclock.h"
#include "kuv/telemetry.h"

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
    return kuv::StartTimeOfName(
        QFile::encodeName(QFileInfo(recordingName).fileName()).toStdString());
}

} // namespace

std::optional<int> LearnUtcOffsetMinutes(const QString& recordingName, const uint8_t* gpsBuffer)
{
    const std::optional<uint32_t> start = StartOf(recordingName);
    if (!start || !gpsBuffer)
        return std::nullopt;
    return kuv::LearnUtcOffsetMinutes(*start, kuv::ReadGpsBuffer(gpsBuffer));
}

int CameraUtcOffsetFor(const RegionalSettings& regional, std::optional<int> learnt)
{
    return kuv::ResolveUtcOffsetMinutes(regional.cameraUtcOffsetSet
                                            ? std::optional<int>(regional.cameraUtcOffsetMinutes)
                                            : std::nullopt,
                                        learnt, regional.cameraUtcOffsetMinutes);
}

QDateTime InstantOf(const QString& recordingName, int64_t positionMs, int utcOffsetMinutes)
{
    const std::optional<uint32_t> start = StartOf(recordingName);
    if (!start)
        return {};
    const kuv::Instant i = kuv::InstantOf(*start, positionMs, utcOffsetMinutes);
    return QDateTime::fromMSecsSinceEpoch(i.utcMs, QTimeZone(utcOffsetMinutes * 60));
}

} // namespace tovra
