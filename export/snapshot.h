// Still pictures: the channel snapshots the report embeds, and the photos of the card,
// extracted into the working folder, loaded, and deleted again.
//
// Threads: UI thread (the player and the main window's picture are used).
#pragma once

#include "catalogue/kuvbinding.h"
#include "playback/mediaplayer.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

namespace tovra
{

// The local-time stamp that names the report's files, "%04d%02d%02d_%02d%02d%02d%03d":
// year, month, day, hour, minute, second, milliseconds.
QString SnapshotStamp();
QString SnapshotStamp(const QDateTime& localTime);

// folder (ending in '/') + stamp + "_A.bmp" for channel index 0, "_B.bmp" for index 1.
QString SnapshotPath(const QString& folder, const QString& stamp, int channelIndex);

// The picture on screen in that channel, written as a BMP file, after before (when given)
// has changed it (the blur). Nothing is written when the player has no picture of the
// channel. True when the file was written.
bool SaveChannelSnapshot(MediaPlayer& player, int channelIndex, const QString& path,
                         const std::function<void(QImage&)>& before = {});

// The buffer one photo is extracted into; the library never writes more than its own
// bound, which fits.
inline constexpr std::size_t kPhotoBufferSize = 2097152;

// Writes the photo recording's JPEG bytes to workingFolder + name. Answers 1, or 0 when
// the buffer cannot be had or the name is not a plain file name (nothing is written then).
int ExtractPhoto(KuvBinding& kuv, const QString& workingFolder, const std::string& name);

// Loads workingFolder + name into photo (a null image when it does not load) and deletes
// the file whatever the load gave. True when the photo loaded.
bool LoadPhotoAndDelete(const QString& workingFolder, const std::string& name, QImage& photo);

} // namespace tovra
