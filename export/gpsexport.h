// The GPS track of one recording or of a whole day, saved for other programs: GPX 1.1
// (one track, one segment per recording, each point with its time, speed and course) or
// KML (one placemark per recording holding a timed track). Building the points and
// writing the texts are plain functions; reading a recording's sentences goes through the
// container library.
//
// Threads: UI thread (the library calls share the working folder with the playback).
#pragma once

#include "catalogue/kuvbinding.h"
#include "playback/regional.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tovra
{

struct TrackPoint {
    QDateTime utc;                // the fix's own time, UTC
    double latitude = 0;          // decimal degrees, negative in the south
    double longitude = 0;         // decimal degrees, negative in the west
    double speedKmh = 0;          // from the knots of the sentence
    std::optional<double> course; // degrees from true north, when the sentence gives one
};

struct RecordingTrack {
    QString name;    // the recording's name
    QDateTime start; // the recording's start on the camera's clock
    std::vector<TrackPoint> points;
};

// The points of the valid fixes among RMC sentences, in their order. Sentences that do not
// parse or carry the status 'V' are left out.
std::vector<TrackPoint> TrackPointsFromSentences(const QList<QByteArray>& sentences);
// Seconds from the recording's start to a point.
double SecondsIntoRecording(const RecordingTrack& track, const TrackPoint& point);

// The recording's RMC sentences as the library stores them, read through a telemetry
// file in workingFolder that is deleted again. Empty when the recording has no GPS track
// or the library refused the name.
QList<QByteArray> ReadRecordingSentences(KuvBinding& kuv, const QString& workingFolder,
                                         const QString& name);
// The track with its start on the camera's clock: the user's offset when set, else the one
// its own fixes give, else the desktop's.
RecordingTrack ReadRecordingTrack(KuvBinding& kuv, const QString& workingFolder,
                                  const QString& name, const RegionalSettings& regional);

enum class TrackFormat {
    Gpx,
    Kml,
};

// The file texts (UTF-8). title names the track or the document. Every text is escaped.
QByteArray WriteGpx(const std::vector<RecordingTrack>& tracks, const QString& title);
QByteArray WriteKml(const std::vector<RecordingTrack>& tracks, const QString& title);
QByteArray WriteTrackFile(TrackFormat format, const std::vector<RecordingTrack>& tracks,
                          const QString& title);

// Writes bytes to path as export/filesave.h does; a failure (a link, a folder or a
// read-only file under the name included) leaves no file behind and answers false.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tovra
