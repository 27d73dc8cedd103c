// Drawing helpers shared by the skin picture groups: the palette, the vertical bands that
// neighbouring pictures share so that buttons sit seamlessly on their panels, button
// faces for every state, and the vector icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <functional>

namespace skingen
{

// One light from the top: every face is lighter at its top edge than at its bottom.
namespace palette
{
inline const QColor kAccent(3, 91, 156);
inline const QColor kAccentLight(64, 156, 226);
inline const QColor kIcon(222, 226, 232);
inline const QColor kIconDisabled(92, 96, 102);
inline const QColor kEdgeDark(8, 9, 10);
inline const QColor kEdgeLight(78, 84, 92);
} // namespace palette

enum class State {
    Normal,
    Hover,
    Pressed,
    Disabled
};

// A vertical gradient band of a given height; a picture that sits on the band at a given
// vertical offset fills its background with the same colours, so the seams vanish.
struct Band {
    QColor top;
    QColor bottom;
    int height;
};

namespace bands
{
inline const Band kTitle{QColor(58, 62, 68), QColor(26, 28, 31), 24};
inline const Band kBottomBar{QColor(48, 51, 56), QColor(16, 17, 19), 70};
inline const Band kControlStrip{QColor(40, 43, 47), QColor(24, 26, 29), 50};
inline const Band kSideTop{QColor(38, 41, 45), QColor(26, 28, 31), 61};
inline const Band kGpsPanel{QColor(38, 41, 45), QColor(24, 26, 29), 53};
inline const Band kUnderVideo{QColor(30, 32, 36), QColor(40, 43, 47), 20};
inline const QColor kDialogFooter(150, 154, 160);
} // namespace bands

QImage Blank(QSize size, QColor fill = Qt::transparent);
void FillBand(QPainter& p, const QRectF& rect, const Band& band, double yOffset);
// A font list whose later faces carry Hangul, so Korean captions always render.
QFont UiFont(double pixelSize, bool bold = false);

using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// A rounded button face over the band it sits on, with the icon drawn by `icon` into the
// face's inner square. Pressed faces are darker with the icon moved one pixel down and
// right; hover faces glow in the accent colour; disabled faces are flat and grey.
QImage ButtonFace(QSize size, const Band& band, double yOffset, State state, double radius,
                  const IconPainter& icon);
// The same face, round (the play and stop buttons).
QImage RoundButtonFace(QSize size, const Band& band, double yOffset, State state,
                       const IconPainter& icon);
QColor IconColour(State state);

namespace icons
{
void Close(QPainter& p, const QRectF& r, const QColor& c);
void Minimise(QPainter& p, const QRectF& r, const QColor& c);
void Maximise(QPainter& p, const QRectF& r, const QColor& c);
void Restore(QPainter& p, const QRectF& r, const QColor& c);
void FullScreen(QPainter& p, const QRectF& r, const QColor& c);
void Play(QPainter& p, const QRectF& r, const QColor& c);
void Pause(QPainter& p, const QRectF& r, const QColor& c);
void Stop(QPainter& p, const QRectF& r, const QColor& c);
void Previous(QPainter& p, const QRectF& r, const QColor& c);
void Next(QPainter& p, const QRectF& r, const QColor& c);
void Card(QPainter& p, const QRectF& r, const QColor& c);
void Save(QPainter& p, const QRectF& r, const QColor& c);
void Print(QPainter& p, const QRectF& r, const QColor& c);
void Information(QPainter& p, const QRectF& r, const QColor& c);
void Magnifier(QPainter& p, const QRectF& r, const QColor& c);
void GpsHidden(QPainter& p, const QRectF& r, const QColor& c);
void GpsNormal(QPainter& p, const QRectF& r, const QColor& c);
void GpsLarge(QPainter& p, const QRectF& r, const QColor& c);
void Speaker(QPainter& p, const QRectF& r, const QColor& c);
} // namespace icons

} // namespace skingen
