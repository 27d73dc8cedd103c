// Short AVI clips made with the ffmpeg command-line tool for the player tests, kept in a
// cache folder so that every test binary makes each clip once.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tovra::test
{

enum class ClipAudio {
    None,
    Pcm,
    Aac,
};

struct ClipSpec {
    int videoStreams = 1;
    ClipAudio audio = ClipAudio::Pcm;
    double seconds = 2.0;
    int width = 320;
    int height = 240;
    int fps = 30;
};

// The picture of video stream 0: four quadrants, so that mirror and flip show.
inline const QColor kTopLeft{255, 0, 0};
inline const QColor kTopRight{0, 255, 0};
inline const QColor kBottomLeft{0, 0, 255};
inline const QColor kBottomRight{255, 255, 255};
// Streams 1, 2, ...: one plain colour each.
QColor StreamColour(int stream);

// The clip's path, made on first use; empty when ffmpeg failed (the reason is printed).
QString MakeClip(const ClipSpec& recipe, const QString& cacheFolder = QString());

// Files that are not playable, made from a good clip where that fits.
enum class BrokenFile {
    Missing,
    Empty,
    Text,
    Garbage,
    Truncated,
    CorruptVideo,
};
QString MakeBrokenFile(BrokenFile kind, const QString& folder);

// Pictures that carry their number n in six vertical bands, bit 0 on the left: a set bit is
// white in the front stream and black in the rear one, so a picture read from the wrong
// channel shows. (Bands, not grey levels: a level read back after the colour conversion is a
// few steps off, enough to round to the neighbouring number.) 40 pictures, 10 a second; an
// ffmpeg lavfi source of the given size ("320x240").
QString NumberedPictures(bool rear, const QString& size = QStringLiteral("320x240"));
// ffmpeg's video coding options for a front and a rear stream of them: H.264 close to
// lossless, a key frame every second in the front stream, every rear picture a key frame,
// no pictures out of their display order.
QStringList NumberedEncoding();
// The number such a picture carries; -1 for no picture.
int PictureNumber(const QImage& picture, bool rear);

// True when the two colours differ by at most tolerance in each component.
bool Near(QColor a, QColor b, int tolerance = 40);

} // namespace tovra::test
