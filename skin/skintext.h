// Fonts and text layout of the skinned controls: faces that fall back to one with
// Hangul, the font height per screen resolution, and text formats given as the flag
// words the controls store (DT_* values).
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace tovra
{

enum TextFormat : int {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};

// Pixel height of a font of `pointSize` points on a screen of `dpi` dots per inch: the
// size is scaled from 72 dpi up to 97, from 96 up to 125, from 120 up to 150 and from
// 144 above, so labels keep about the same pixel height on high-resolution screens.
// Rounded to the nearest pixel.
int FontPixelHeight(int pointSize, int dpi);

// A font of the given face and pixel height; weight as 400 normal, 700 bold. Faces that
// lack Hangul ("Arial", "Tahoma") fall back to metric-compatible faces and then to one
// that carries it.
QFont SkinFont(const QString& face, int pixelHeight, int weight = 400);
// The same font sized by its whole line height (ascent plus descent), as font heights
// given in cell units are meant; "Tahoma" 14 for the recording lists.
QFont SkinCellFont(const QString& face, int cellHeight, int weight = 400);

// Draws plain text (never markup) in `rect` with a format word. Without DT_SINGLELINE the
// text runs over several lines, broken at line ends and between words, from the top;
// DT_VCENTER and DT_BOTTOM act only together with DT_SINGLELINE, and a single line shows
// line ends as spaces. DT_END_ELLIPSIS shortens a line that does not fit.
void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, int format);

} // namespace tovra
