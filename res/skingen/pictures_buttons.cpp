// Buttons, tick boxes and switches: one picture per state, each drawn over the band of the
// panel the control sits on so that its edges blend in.
#include "skinpaint.h"
#include "skinpictures.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skingen
{
namespace
{

struct StateNumbers {
    int normal, pressed, hover, disabled;
};

// Most buttons number their pictures normal, hover, pressed, disabled.
StateNumbers Sequential(int first)
{
    return {first, first + 2, first + 1, first + 3};
}

void AddStates(std::vector<Picture>& out, StateNumbers n, QSize size,
               std::function<QImage(State)> draw)
{
    out.push_back({n.normal, size, [draw] { return draw(State::Normal); }});
    out.push_back({n.pressed, size, [draw] { return draw(State::Pressed); }});
    out.push_back({n.hover, size, [draw] { return draw(State::Hover); }});
    out.push_back({n.disabled, size, [draw] { return draw(State::Disabled); }});
}

void AddSquare(std::vector<Picture>& out, StateNumbers n, QSize size, const Band& band,
               double yOffset, double radius, IconPainter icon)
{
    AddStates(out, n, size,
              [=](State s) { return ButtonFace(size, band, yOffset, s, radius, icon); });
}

void AddRound(std::vector<Picture>& out, StateNumbers n, QSize size, double yOffset,
              IconPainter icon)
{
    AddStates(out, n, size,
              [=](State s) { return RoundButtonFace(size, bands::kBottomBar, yOffset, s, icon); });
}

// A window button: the icon fills more of the small face.
IconPainter Small(void (*icon)(QPainter&, const QRectF&, const QColor&))
{
    return [icon](QPainter& p, const QRectF& r, const QColor& c) {
        icon(p, r.adjusted(-0.5, -0.5, 0.5, 0.5), c);
    };
}

// Tick box of the kind filter, 16 x 16, on the side panel 10 pixels below its top.
QImage TickBox(bool ticked, bool disabled)
{
    QImage image = Blank({16, 16});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillBand(p, QRectF(0, 0, 16, 16), bands::kSideTop, 10);
    const QRectF box(1.5, 1.5, 13, 13);
    if (disabled) {
        p.setPen(QColor(62, 65, 70));
        p.setBrush(QColor(34, 36, 39));
    } else if (ticked) {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, palette::kAccentLight);
        g.setColorAt(1, palette::kAccent);
        p.setPen(QColor(2, 50, 90));
        p.setBrush(g);
    } else {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, QColor(14, 15, 17));
        g.setColorAt(1, QColor(40, 43, 47));
        p.setPen(QColor(110, 116, 124));
        p.setBrush(g);
    }
    p.drawRoundedRect(box, 2.5, 2.5);
    if (ticked && !disabled) {
        QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{4.5, 8.2}, {7, 10.8}, {11.8, 5.2}}));
    }
    return image;
}

// Slide switch, 51 x 15, on the control strip 29 pixels below its top.
QImage Switch(bool on)
{
    QImage image = Blank({51, 15});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillBand(p, QRectF(0, 0, 51, 15), bands::kControlStrip, 29);
    const QRectF track(1, 1.5, 49, 12);
    QLinearGradient g(track.topLeft(), track.bottomLeft());
    if (on) {
        g.setColorAt(0, palette::kAccent.darker(130));
        g.setColorAt(1, palette::kAccentLight);
    } else {
        g.setColorAt(0, QColor(10, 11, 12));
        g.setColorAt(1, QColor(36, 38, 42));
    }
    p.setPen(QColor(0, 0, 0, 200));
    p.setBrush(g);
    p.drawRoundedRect(track, 6, 6);
    p.setFont(UiFont(8, true));
    p.setPen(on ? QColor(230, 240, 250) : QColor(120, 126, 134));
    p.drawText(on ? QRectF(4, 1, 24, 13) : QRectF(23, 1, 24, 13), Qt::AlignCenter,
               on ? "ON" : "OFF");
    const QRectF knob = on ? QRectF(29, 0.5, 21, 14) : QRectF(1, 0.5, 21, 14);
    QLinearGradient k(knob.topLeft(), knob.bottomLeft());
    k.setColorAt(0, QColor(214, 218, 224));
    k.setColorAt(1, QColor(126, 132, 140));
    p.setPen(QColor(20, 22, 24));
    p.setBrush(k);
    p.drawRoundedRect(knob, 6, 6);
    p.setPen(QColor(90, 96, 104));
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(knob.center().x() + i * 3, 4.5),
                   QPointF(knob.center().x() + i * 3, 10.5));
    return image;
}

} // namespace

void AddButtonPictures(std::vector<Picture>& out)
{
    // Window buttons, 17 x 17, in the title strip 2 pixels below its top.
    const QSize win(17, 17);
    AddSquare(out, Sequential(236), win, bands::kTitle, 2, 3, Small(icons::Close));
    AddSquare(out, Sequential(240), win, bands::kTitle, 2, 3, Small(icons::Maximise));
    AddSquare(out, Sequential(244), win, bands::kTitle, 2, 3, Small(icons::Minimise));
    AddSquare(out, Sequential(248), win, bands::kTitle, 2, 3, Small(icons::FullScreen));
    AddSquare(out, Sequential(252), win, bands::kTitle, 2, 3, Small(icons::Restore));

    // Tool buttons, 50 x 50, on the bottom bar 2 pixels below its top.
    const QSize tool(50, 50);
    AddSquare(out, {262, 263, 264, 265}, tool, bands::kBottomBar, 2, 8, icons::Card);
    AddSquare(out, Sequential(343), tool, bands::kBottomBar, 2, 8, icons::Save);
    AddSquare(out, Sequential(347), tool, bands::kBottomBar, 2, 8, icons::Print);
    AddSquare(out, Sequential(324), tool, bands::kBottomBar, 2, 8, icons::Information);
    AddSquare(out, {1153, 1154, 1155, 1156}, tool, bands::kBottomBar, 2, 8, icons::Magnifier);

    // Transport buttons: play, pause and stop at the bar's top, previous and next 10 lower.
    AddRound(out, Sequential(296), {63, 59}, 0, icons::Play);
    AddRound(out, Sequential(300), {63, 59}, 0, icons::Pause);
    AddRound(out, Sequential(304), {63, 59}, 0, icons::Stop);
    AddRound(out, Sequential(308), {42, 38}, 10, icons::Previous);
    AddRound(out, Sequential(312), {42, 38}, 10, icons::Next);

    // GPS panel buttons, 19 x 18, on the panel under the map 15 pixels below its top.
    const QSize gps(19, 18);
    const auto wide = [](void (*icon)(QPainter&, const QRectF&, const QColor&)) {
        return IconPainter([icon](QPainter& p, const QRectF& r, const QColor& c) {
            icon(p, r.adjusted(-2, -1, 2, 1), c);
        });
    };
    AddSquare(out, Sequential(273), gps, bands::kGpsPanel, 15, 3, wide(icons::GpsHidden));
    AddSquare(out, Sequential(277), gps, bands::kGpsPanel, 15, 3, wide(icons::GpsLarge));
    AddSquare(out, Sequential(281), gps, bands::kGpsPanel, 15, 3, wide(icons::GpsNormal));

    out.push_back({271, {16, 16}, [] { return TickBox(false, false); }});
    out.push_back({270, {16, 16}, [] { return TickBox(true, false); }});
    out.push_back({272, {16, 16}, [] { return TickBox(false, true); }});
    out.push_back({198, {51, 15}, [] { return Switch(false); }});
    out.push_back({200, {51, 15}, [] { return Switch(true); }});
}

} // namespace skingen
