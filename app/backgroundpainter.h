// The main window's skin background, drawn from the skin pictures into an image of the
// client area: borders, title, strips under the video, the panels of the switches, the
// volume scale, the G-sensor caption, the bottom bar, the video and map areas and the
// speed display. The window paints it when its background is erased and hands it to its
// transparent labels.
#pragma once

#include "playback/regional.h"

#include <QImage>
#include <QSize>

namespace tovra
{

// The background of a client area of the given size. The speed digits show `speed` (whole
// km/h or mph, the unit the speed panel names) only when the recording has GPS data and the
// window is not in full screen; else the digit places stay blank. An empty size gives a
// null image. Called on the UI thread; the skin pictures are loaded on the first call and
// kept.
QImage PaintBackground(QSize client, int speed, bool gpsPresent, bool fullScreen,
                       SpeedUnit unit = SpeedUnit::Kmh);
// Draws the three speed digit places of a background made by PaintBackground again, by the
// same rule, so that a new speed does not cost a whole background.
void PaintSpeedDigits(QImage& background, int speed, bool gpsPresent, bool fullScreen);

} // namespace tovra
