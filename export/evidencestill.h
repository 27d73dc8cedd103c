// Evidence stills: the picture of each channel at the moment on screen, decoded again
// from what the player plays (the recording on the card, or a playable file) at the
// stream's full size, stamped with the moment (date and
// time, speed, position) and saved as PNG into the user's pictures folder, under a new
// name every time.
//
// Threads: any thread. The decode waits for its own short-lived pipeline, so the window runs
// SaveStillPair aside (through its courier) and never on the UI thread.
#pragma once

#include "playback/gpstrack.h"
#include "playback/mediasource.h"
#include "playback/regional.h"
#include "privacy/boxstore.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tovra
{

// The picture of video channel index (0 front, 1 rear) at positionMs in the source (a card
// recording, or an AVI file: a path converts), at the stream's own size; a null image when
// the source, the channel or the decode fails.
QImage DecodeFrameAt(const MediaSource& source, int channelIndex, int64_t positionMs);

struct StillMoment {
    QDateTime time;                       // the moment on the camera's clock
    std::optional<double> speedKmh;       // from the GPS fix shown, when there is one
    std::optional<double> latitude;       // decimal degrees
    std::optional<double> longitude;      // decimal degrees
    SpeedUnit speedUnit = SpeedUnit::Kmh; // the unit the stamp shows the speed in
};

// The moment of the picture positionMs into the recording: its instant on the camera's clock
// (utcOffsetMinutes east of UTC, see InstantOf), with the speed and position of the GPS
// step shown for it when that is a valid fix.
StillMoment StillMomentAt(const QString& recordingName, int64_t positionMs, int utcOffsetMinutes,
                          const std::optional<GpsStep>& step, SpeedUnit unit);
// "20161231_153000_N_153006": the recording's name without its extension and the moment's
// time on the camera's clock; the stills add the channel's letter.
QString StillStem(const QString& recordingName, const StillMoment& moment);

// "2016-12-31 15:30:12  |  45 km/h  |  37.518723, 127.018723" (or "28 mph"), with a decimal
// point whatever the desktop's language; without a fix the GPS part says so.
QString StampText(const StillMoment& moment);
// Writes the stamp into the picture's lower left corner, sized to the picture.
void StampPicture(QImage& picture, const QString& text);
// The rectangle the stamp takes in a picture of that size.
QRect StampRect(QSize pictureSize, const QString& text);

// The folder the stills go to: XDG_PICTURES_DIR (or the desktop's pictures folder, or
// ~/Pictures) + "/TOVRA". Made when missing; empty when it cannot be made.
QString EvidenceFolder();

// Saves the picture as folder/baseName.png, or baseName_2.png, _3, ... when that name is
// taken (by anything: a file, a folder, a link even dangling): never over or through what
// is there. The file is written whole before it takes its name. The path written, or an
// empty text on failure.
QString SaveStillPng(const QImage& picture, const QString& folder, const QString& baseName);

// What the stills of a moment need of the window, taken on the UI thread when they are asked
// for, so that the work aside touches nothing of the window.
struct StillRequest {
    MediaSource source;
    int channels = 0; // the video channels shown; the first two are saved
    int64_t positionMs = 0;
    QString stamp; // StampText of the moment
    QString stem;  // StillStem of the moment; the channel's letter is added
    // The rear channel as it is shown.
    bool mirrorRear = false;
    bool flipRear = false;
    // When the blur is on: the viewer's box folder, loaded aside with the stills, and the
    // recording's name in it. The boxes at positionMs are blurred before the stamp.
    bool blur = false;
    privacy::BoxStore boxes;
    std::string recording;
};
struct StillResult {
    QString folder;    // EvidenceFolder (empty when it could not be made)
    QStringList saved; // the paths written, front first
    // Why the recording's boxes could not be read (English, for the log): then nothing is
    // saved, rather than a still with what the user meant to hide.
    std::string blurRefused;
};
// Decodes, blurs when asked, stamps and saves the still of each channel into the evidence
// folder.
StillResult SaveStillPair(const StillRequest& request);

} // namespace tovra
