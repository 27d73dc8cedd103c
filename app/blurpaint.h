// The blur tool's drawing over a video panel: each box of the picture on screen outlined
// by how it came to be (a key point of the user solid yellow, a followed box white, a held
// one dotted, a lost one dashed red), its inside pixelated as the way out will blur it, the
// chosen box with grips at its corners, the box being drawn or dragged, and the tool's
// status in a corner. A plain function a test renders without a window.
//
// Threads: UI thread (it paints).
#pragma once

#include "app/picturemap.h"
#include "privacy/boxedit.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace tovra
{

struct BlurPaint {
    PictureMap map;
    std::vector<privacy::ShownBox> boxes;
    int selected = 0;                // track id; 0 none
    std::optional<cv::Rect> pending; // the box being drawn or dragged, in picture pixels
    QString status;                  // empty: none
};

inline constexpr QRgb kKeyBoxColour = 0xffffd400;
inline constexpr QRgb kFollowedBoxColour = 0xffffffff;
inline constexpr QRgb kLostBoxColour = 0xffff3030;

// picture: the picture on the panel (null when none), to pixelate the boxes' insides from.
void PaintBlurBoxes(QPainter& painter, const QImage* picture, QSize panel, const BlurPaint& what);

} // namespace tovra
