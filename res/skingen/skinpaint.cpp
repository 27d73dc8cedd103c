/*
 * Supplies the drawing tools that the skin pictures share: filled images, strip gradients, fonts,
 * button faces and icons. A button is built from the back forwards: the strip's gradient, the face
 * with its shadow and light for the given state, then an icon passed in as a function. The state
 * also decides the icon's colour and position, so the icon functions know nothing of states and
 * just draw into the rectangle and colour they receive. They place their points as fractions of
 * that rectangle, which lets one drawing serve several sizes. Painter settings are not restored
 * between steps, so each step sets the pen and brush it needs.
 */
#include "skinpaint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace skingen
{

QImage Blank(QSize size, QColor fill)
{
    // A new QImage has undefined pixels, so the fill is needed even where a caller paints over the
    // whole picture.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

void FillBand(QPainter& p, const QRectF& rect, const Band& band, double yOffset)
{
    // The gradient starts yOffset above the rectangle and is as long as the band, not the
    // rectangle. With an offset of 10 and a band 50 high it runs from y -10 to 40, so the top row
    // is already a fifth of the way to the bottom colour. Beyond either end the end colour
    // continues.
    QLinearGradient g(0, rect.top() - yOffset, 0, rect.top() - yOffset + band.height);
    g.setColorAt(0, band.top);
    g.setColorAt(1, band.bottom);
    p.fillRect(rect, g);
}

QFont UiFont(double pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({"Liberation Sans", "Arial", "NanumGothic", "DejaVu Sans"});
    // Rounded to whole pixels and kept at 1 or more, because Qt rejects a pixel size of zero;
    // small icons derive their text size from their height.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Normal leaves the switch and takes the final return, which also catches a value outside the
// enum.
QColor IconColour(State state)
{
    switch (state) {
    case State::Hover:
        return QColor(255, 255, 255);
    case State::Pressed:
        return palette::kAccentLight.lighter(125);
    case State::Disabled:
        return palette::kIconDisabled;
    case State::Normal:
        break;
    }
    return palette::kIcon;
}

namespace
{

// The two ends of a face's vertical gradient and the colour of its outline.
struct FaceColours {
    QColor top, bottom, rim;
};

// Pressed turns the light around: dark at the top and lighter at the bottom makes the face look
// sunk, while Normal and Hover go from light to dark. Disabled is nearly flat, 40 to 32.
FaceColours FaceFor(State state)
{
    switch (state) {
    case State::Hover:
        return {QColor(84, 90, 99), QColor(40, 43, 48), palette::kAccentLight};
    case State::Pressed:
        return {QColor(18, 20, 23), QColor(44, 48, 54), palette::kAccent};
    case State::Disabled:
        return {QColor(40, 42, 45), QColor(32, 34, 37), QColor(50, 52, 56)};
    case State::Normal:
        break;
    }
    return {QColor(70, 75, 82), QColor(32, 35, 39), QColor(10, 11, 12)};
}

// Paints the layers of a face from the back: shadow, body, then gloss or glow. The gradients are
// laid out by box and the painting is bounded by shape, so one function serves rounded rectangles
// and circles; box should be the shape's bounds. The caller turns on antialiasing and paints the
// backdrop first.
void PaintFace(QPainter& p, const QPainterPath& shape, const QRectF& box, State state)
{
    const FaceColours f = FaceFor(state);
    // Drop shadow below, then the face, then a light rim on the upper edge.
    if (state != State::Pressed && state != State::Disabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawPath(shape.translated(0, 1.2));
    }
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, f.top);
    g.setColorAt(1, f.bottom);
    p.setBrush(g);
    p.setPen(QPen(f.rim, state == State::Hover ? 1.4 : 1.0));
    p.drawPath(shape);
    if (state == State::Normal || state == State::Hover) {
        // The gloss fades out at half height. The whole shape is still filled, because below that
        // point the gradient continues fully transparent.
        QLinearGradient gloss(box.topLeft(), QPointF(box.left(), box.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, state == State::Hover ? 60 : 38));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawPath(shape);
    }
    if (state == State::Pressed) {
        QRadialGradient glow(box.center(), box.width() / 2);
        glow.setColorAt(0, QColor(3, 91, 156, 110));
        glow.setColorAt(1, QColor(3, 91, 156, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawPath(shape);
    }
}

// A centred square of 56 percent of the shorter side, so wide buttons don't stretch their icons. A
// pressed icon moves one pixel right and down to follow the sunk face.
QRectF IconBox(const QRectF& face, State state)
{
    const double side = std::min(face.width(), face.height()) * 0.56;
    QRectF r(0, 0, side, side);
    r.moveCenter(face.center());
    if (state == State::Pressed)
        r.translate(1, 1);
    return r;
}

} // namespace

// The band is painted first, so the corners outside the rounded face match the strip the button
// lies on; yOffset is the button's distance from the top of that strip. An empty icon function
// gives a plain face.
QImage ButtonFace(QSize size, const Band& band, double yOffset, State state, double radius,
                  const IconPainter& icon)
{
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillBand(p, QRectF(QPointF(0, 0), QSizeF(size)), band, yOffset);
    // One pixel is left free on three sides and two at the bottom, where the shadow falls 1.2
    // lower. A 30 by 30 button gets a face of 28 by 27 and an icon square of 15.12.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    PaintFace(p, shape, box, state);
    if (icon)
        icon(p, IconBox(box, state), IconColour(state));
    return image;
}

QImage RoundButtonFace(QSize size, const Band& band, double yOffset, State state,
                       const IconPainter& icon)
{
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillBand(p, QRectF(QPointF(0, 0), QSizeF(size)), band, yOffset);
    // A 40 by 40 picture gives a circle of diameter 36 centred at (20, 19.5). The half pixel
    // upwards leaves room for the shadow below.
    const double d = std::min(size.width(), size.height()) - 4.0;
    QRectF box(0, 0, d, d);
    box.moveCenter(QPointF(size.width() / 2.0, size.height() / 2.0 - 0.5));
    QPainterPath shape;
    shape.addEllipse(box);
    PaintFace(p, shape, box, state);
    if (icon) {
        QRectF r = IconBox(box, state);
        // Takes a tenth off every side, so the icon is 80 percent of its usual size and keeps
        // clear of the circle: 20.16 becomes about 16.1 for a circle of 36.
        const double shrink = r.width() * 0.1;
        icon(p, r.adjusted(shrink, shrink, -shrink, -shrink), IconColour(state));
    }
    return image;
}

namespace icons
{
namespace
{

// The width scales with the icon but stays at 1 pixel or more: a fraction of 0.07 on a 12-pixel
// icon would give 0.84 and look faint.
QPen Stroke(const QRectF& r, const QColor& c, double fraction)
{
    QPen pen(c, std::max(1.0, r.width() * fraction));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Maps fractions to a point in r: (0, 0) is the top left corner, (1, 1) the bottom right, with y
// growing downwards.
QPointF At(const QRectF& r, double fx, double fy)
{
    return {r.left() + r.width() * fx, r.top() + r.height() * fy};
}

// Expects x0 < x1 in both directions; right decides which of them carries the tip. The one-pixel
// pen rounds the corners and adds half a pixel around the shape. It replaces the painter's pen and
// brush.
void Triangle(QPainter& p, const QRectF& r, double x0, double x1, const QColor& c, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(At(r, x0, 0.12));
        path.lineTo(At(r, x1, 0.5));
        path.lineTo(At(r, x0, 0.88));
    } else {
        path.moveTo(At(r, x1, 0.12));
        path.lineTo(At(r, x0, 0.5));
        path.lineTo(At(r, x1, 0.88));
    }
    path.closeSubpath();
    p.setPen(QPen(c, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(path);
}

} // namespace

void Close(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.2));
    // The round caps add half the stroke width, 0.1, so the ends drawn at 0.1 and 0.9 just about
    // fill the box.
    p.drawLine(At(r, 0.1, 0.1), At(r, 0.9, 0.9));
    p.drawLine(At(r, 0.9, 0.1), At(r, 0.1, 0.9));
}

void Minimise(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.2));
    p.drawLine(At(r, 0.1, 0.85), At(r, 0.9, 0.85));
}

void Maximise(QPainter& p, const QRectF& r, const QColor& c)
{
    QPen pen = Stroke(r, c, 0.14);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(At(r, 0.05, 0.05), At(r, 0.95, 0.95)));
    p.drawLine(At(r, 0.05, 0.22), At(r, 0.95, 0.22));
}

void Restore(QPainter& p, const QRectF& r, const QColor& c)
{
    QPen pen = Stroke(r, c, 0.12);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The rear window is an open line that stops where the front frame begins. The front frame has
    // no fill and couldn't hide the rest.
    p.drawPolyline(QPolygonF({At(r, 0.3, 0.25), At(r, 0.3, 0.02), At(r, 0.98, 0.02),
                              At(r, 0.98, 0.7), At(r, 0.75, 0.7)}));
    p.drawRect(QRectF(At(r, 0.02, 0.3), At(r, 0.72, 0.98)));
}

void FullScreen(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.16));
    // e and f mirror a and b about the middle (1 - 0.05 and 1 - 0.38), which keeps the four corner
    // brackets symmetrical.
    const double a = 0.05, b = 0.38, e = 0.95, f = 0.62;
    p.drawPolyline(QPolygonF({At(r, a, b), At(r, a, a), At(r, b, a)}));
    p.drawPolyline(QPolygonF({At(r, f, a), At(r, e, a), At(r, e, b)}));
    p.drawPolyline(QPolygonF({At(r, e, f), At(r, e, e), At(r, f, e)}));
    p.drawPolyline(QPolygonF({At(r, b, e), At(r, a, e), At(r, a, f)}));
}

void Play(QPainter& p, const QRectF& r, const QColor& c)
{
    Triangle(p, r, 0.2, 0.92, c, true);
}

void Pause(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(At(r, 0.16, 0.12), At(r, 0.42, 0.88)), 1.5, 1.5);
    p.drawRoundedRect(QRectF(At(r, 0.58, 0.12), At(r, 0.84, 0.88)), 1.5, 1.5);
}

void Stop(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(At(r, 0.14, 0.14), At(r, 0.86, 0.86)), 2, 2);
}

void Previous(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The bar comes before the triangles because Triangle sets a pen of its own, which would give
    // the bar an outline.
    p.drawRect(QRectF(At(r, 0.06, 0.14), At(r, 0.2, 0.86)));
    Triangle(p, r, 0.22, 0.58, c, false);
    Triangle(p, r, 0.58, 0.94, c, false);
}

// Mirror image of Previous: every x fraction is 1 minus its counterpart there, so a change to one
// belongs in both.
void Next(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(At(r, 0.8, 0.14), At(r, 0.94, 0.86)));
    Triangle(p, r, 0.06, 0.42, c, true);
    Triangle(p, r, 0.42, 0.78, c, true);
}

void Card(QPainter& p, const QRectF& r, const QColor& c)
{
    // A memory card with its contacts, the cut corner at the top right.
    QPainterPath card;
    card.moveTo(At(r, 0.18, 0.04));
    card.lineTo(At(r, 0.62, 0.04));
    card.lineTo(At(r, 0.84, 0.24));
    card.lineTo(At(r, 0.84, 0.96));
    card.lineTo(At(r, 0.18, 0.96));
    card.closeSubpath();
    p.setPen(Stroke(r, c, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The contacts start at 0.27, 0.40, 0.53 and 0.66 and are 0.07 wide, leaving gaps of 0.06.
    for (int i = 0; i < 4; ++i)
        p.drawRect(
            QRectF(At(r, 0.27 + i * 0.13, 0.12), QSizeF(r.width() * 0.07, r.height() * 0.2)));
    // The label uses a fixed accent colour, not c, so it looks the same in every button state.
    p.setBrush(palette::kAccentLight);
    p.drawRoundedRect(QRectF(At(r, 0.3, 0.5), At(r, 0.72, 0.84)), 1.5, 1.5);
}

void Save(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath disk;
    disk.moveTo(At(r, 0.06, 0.06));
    disk.lineTo(At(r, 0.78, 0.06));
    disk.lineTo(At(r, 0.94, 0.22));
    disk.lineTo(At(r, 0.94, 0.94));
    disk.lineTo(At(r, 0.06, 0.94));
    disk.closeSubpath();
    p.setPen(Stroke(r, c, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawPath(disk);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(At(r, 0.26, 0.06), At(r, 0.68, 0.34)));
    p.setBrush(palette::kAccentLight);
    p.drawRect(QRectF(At(r, 0.22, 0.55), At(r, 0.78, 0.86)));
}

void Print(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(At(r, 0.26, 0.04), At(r, 0.74, 0.32)));
    p.drawRoundedRect(QRectF(At(r, 0.04, 0.32), At(r, 0.96, 0.72)), 2, 2);
    p.setBrush(c);
    p.drawRect(QRectF(At(r, 0.26, 0.58), At(r, 0.74, 0.96)));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kAccentLight);
    // Both sides come from the width, so the lamp stays round even in a rectangle that isn't
    // square.
    p.drawEllipse(QRectF(At(r, 0.78, 0.42), QSizeF(r.width() * 0.09, r.width() * 0.09)));
}

void Information(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double d = r.width() * 0.13;
    p.drawEllipse(QRectF(At(r, 0.5, 0.27) - QPointF(d / 2, d / 2), QSizeF(d, d)));
    p.drawRoundedRect(QRectF(At(r, 0.44, 0.42), At(r, 0.56, 0.78)), 1, 1);
}

void Magnifier(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Stroke(r, c, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(At(r, 0.02, 0.02), At(r, 0.7, 0.7)));
    p.setPen(Stroke(r, c, 0.16));
    // The lens has its centre at 0.36 and a radius of 0.34, so its edge on the diagonal is near
    // 0.60. The handle starts at 0.64, and its round cap closes the gap.
    p.drawLine(At(r, 0.64, 0.64), At(r, 0.94, 0.94));
    QFont f = UiFont(r.height() * 0.3, true);
    p.setFont(f);
    p.setPen(palette::kAccentLight.lighter(120));
    p.drawText(QRectF(At(r, 0.02, 0.02), At(r, 0.7, 0.7)), Qt::AlignCenter, "2x");
}

namespace
{
// fill is the share of the frame's inside that is filled, measured from the bottom: 0 leaves just
// the outline, 0.5 fills the lower half. The filled part keeps 2 pixels from the frame's line.
void MapPanel(QPainter& p, const QRectF& r, const QColor& c, double fill)
{
    QRectF frame(At(r, 0.02, 0.06), At(r, 0.98, 0.94));
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    if (fill > 0) {
        QRectF part = frame.adjusted(2, 2, -2, -2);
        part.setTop(part.bottom() - part.height() * fill);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(part);
    }
}
} // namespace

void GpsHidden(QPainter& p, const QRectF& r, const QColor& c)
{
    MapPanel(p, r, c, 0);
    p.setPen(QPen(c, 1.4));
    p.drawLine(At(r, 0.02, 0.94), At(r, 0.98, 0.06));
}

void GpsNormal(QPainter& p, const QRectF& r, const QColor& c)
{
    MapPanel(p, r, c, 0.5);
}

void GpsLarge(QPainter& p, const QRectF& r, const QColor& c)
{
    MapPanel(p, r, c, 1.0);
}

void Speaker(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath body;
    body.moveTo(At(r, 0.05, 0.35));
    body.lineTo(At(r, 0.28, 0.35));
    body.lineTo(At(r, 0.55, 0.1));
    body.lineTo(At(r, 0.55, 0.9));
    body.lineTo(At(r, 0.28, 0.65));
    body.lineTo(At(r, 0.05, 0.65));
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(body);
    p.setPen(Stroke(r, c, 0.08));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree from three o'clock, so this runs from -50 to +50
    // degrees and opens towards the speaker.
    p.drawArc(QRectF(At(r, 0.4, 0.3), At(r, 0.8, 0.7)), -50 * 16, 100 * 16);
    p.drawArc(QRectF(At(r, 0.35, 0.12), At(r, 0.98, 0.88)), -50 * 16, 100 * 16);
}

} // namespace icons
} // namespace skingen
