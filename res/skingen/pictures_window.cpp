// Main window pieces: background, borders, strips, panels, bottom bar and speed digits.
#include "skinpaint.h"
#include "skinpictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace skingen
{
namespace
{

// The outlines in SpeedPanel are derived from this rectangle. The digits' span of 72 pixels holds
// three Digit pictures of 24 pixels side by side.
const QRectF kWell(23, 2, 80, 40); // the speed panel's digit well (digits at x 27..99)
// Also the background of the Digit pictures, so a digit laid on the well shows no box around it.
// Both must keep the same colour.
const QColor kWellColour(10, 11, 13);
// Digit's glow repeats these RGB values with an alpha of 60, so a new lit colour has to be changed
// there too.
const QColor kSegmentLit(92, 188, 255);
const QColor kSegmentDim(30, 36, 44);

// Starts a picture that is cut from a larger strip: yOffset says how far down the band its top row
// lies, so the gradient runs on without a step where the picture meets its surroundings. The
// painter used here ends with the function, which lets callers open their own on the returned
// image; a QImage takes one active painter at a time.
QImage BandPicture(QSize size, const Band& band, double yOffset)
{
    QImage image = Blank(size);
    QPainter p(&image);
    FillBand(p, QRectF(QPointF(0, 0), QSizeF(size)), band, yOffset);
    return image;
}

// A highlight line along the top and a dark line along the bottom, for strips lit from
// above.
void EdgeLines(QPainter& p, QSize size, bool top = true, bool bottom = true)
{
    // With antialiasing on, a one-pixel line at whole coordinates would be spread over two rows at
    // half strength. The setting stays off afterwards, so callers draw their smooth shapes before
    // calling this.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (top) {
        p.setPen(QColor(255, 255, 255, 28));
        p.drawLine(0, 0, size.width() - 1, 0);
    }
    if (bottom) {
        p.setPen(QColor(0, 0, 0, 140));
        p.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    }
}

// Draws the text twice: first a dark copy one pixel lower as a shadow, then the coloured text over
// it. The painter keeps the caption's font and pen, so a caller that goes on drawing must set its
// own again.
void Caption(QPainter& p, const QRectF& r, const QString& text, double px, QColor c,
             Qt::Alignment align = Qt::AlignCenter, bool bold = true)
{
    p.setFont(UiFont(px, bold));
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(r.translated(0, 1), align, text);
    p.setPen(c);
    p.drawText(r, align, text);
}

QImage Background()
{
    QImage image = Blank({1090, 720});
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 720);
    g.setColorAt(0, QColor(36, 39, 43));
    g.setColorAt(1, QColor(20, 22, 24));
    p.fillRect(image.rect(), g);
    // A faint brushed texture: thin horizontal lines every other pixel.
    p.setPen(QColor(255, 255, 255, 5));
    // Lines fall on y 0, 2, 4 up to 718. At an alpha of 5 out of 255 each lightens its row by
    // about two percent, so the gradient stays dominant.
    for (int y = 0; y < 720; y += 2)
        p.drawLine(0, y, 1089, y);
    return image;
}

// The two borders are near mirror images: the left one darkens from left to right, the right one
// lightens. The line at x 0 is light on the left border, where it is the outer edge, and dark on
// the right border, where it is the inner edge.
QImage Border(bool left)
{
    QImage image = Blank({10, 599});
    QPainter p(&image);
    QLinearGradient g(0, 0, 10, 0);
    g.setColorAt(0, left ? QColor(52, 56, 61) : QColor(22, 24, 26));
    g.setColorAt(1, left ? QColor(22, 24, 26) : QColor(44, 47, 52));
    p.fillRect(image.rect(), g);
    p.setPen(left ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 160));
    p.drawLine(0, 0, 0, 598);
    return image;
}

QImage TitleLeft()
{
    QImage image = BandPicture({133, 24}, bands::kTitle, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A small lens mark and the product's word mark.
    QRadialGradient lens(QPointF(15, 11), 7);
    // The gradient is centred at (15, 11) while the circle is centred at (16, 12), which moves the
    // highlight up and left. The circle's far edge lies about 7.9 from the gradient's centre,
    // beyond its radius of 7, and there the dark end colour simply continues.
    lens.setColorAt(0, palette::kAccentLight);
    lens.setColorAt(1, palette::kAccent.darker(160));
    p.setPen(QPen(QColor(160, 166, 174), 1.5));
    p.setBrush(lens);
    p.drawEllipse(QPointF(16, 12), 6.5, 6.5);
    Caption(p, QRectF(29, 0, 100, 24), "TOVRA", 13, QColor(226, 230, 236),
            Qt::AlignLeft | Qt::AlignVCenter);
    EdgeLines(p, image.size());
    return image;
}

QImage TitleStrip()
{
    QImage image = BandPicture({412, 24}, bands::kTitle, 0);
    QPainter p(&image);
    EdgeLines(p, image.size());
    return image;
}

QImage TitleRight()
{
    QImage image = BandPicture({142, 24}, bands::kTitle, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A recessed plate behind the four window buttons (x 71..136).
    p.setPen(QColor(255, 255, 255, 20));
    p.setBrush(QColor(0, 0, 0, 60));
    // The half-pixel origin centres the one-pixel outline on whole pixels, so its straight sides
    // stay sharp under antialiasing. The plate spans x 68.5 to 139.5, leaving a few pixels on both
    // sides of the buttons.
    p.drawRoundedRect(QRectF(68.5, 0.5, 71, 21), 4, 4);
    EdgeLines(p, image.size());
    return image;
}

// Shared base of the bottom bar's pieces. The light line on row 0 and the dark one on row 1 are
// drawn here for every width, so they line up when pieces stand next to each other; a piece that
// drew its own edge could break the line.
QImage BottomPiece(QSize size)
{
    QImage image = BandPicture(size, bands::kBottomBar, 0);
    QPainter p(&image);
    p.setPen(QColor(255, 255, 255, 34));
    p.drawLine(0, 0, size.width() - 1, 0);
    p.setPen(QColor(0, 0, 0, 200));
    p.drawLine(0, 1, size.width() - 1, 1);
    return image;
}

QImage BottomLeft()
{
    QImage image = BottomPiece({417, 70});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Caption(p, QRectF(28, 18, 200, 36), "TOVRA", 22, QColor(90, 96, 104),
            Qt::AlignLeft | Qt::AlignVCenter);
    p.setFont(UiFont(10));
    p.setPen(QColor(80, 86, 94));
    p.drawText(QRectF(110, 18, 200, 36), Qt::AlignLeft | Qt::AlignVCenter, "DRIVE RECORDER VIEWER");
    return image;
}

QImage BottomRight()
{
    QImage image = BottomPiece({411, 70});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A recessed tray behind the five tool buttons (826..1076 of the window: x 85..335).
    p.setPen(QColor(255, 255, 255, 18));
    p.setBrush(QColor(0, 0, 0, 50));
    // The tray reaches from x 82.5 to 339.5, so it extends 2.5 pixels left of the first button and
    // 4.5 right of the last.
    p.drawRoundedRect(QRectF(82.5, 4.5, 257, 58), 8, 8);
    return image;
}

QImage StripUnderVideo()
{
    QImage image = BandPicture({760, 20}, bands::kUnderVideo, 0);
    QPainter p(&image);
    p.setPen(QColor(0, 0, 0, 200));
    p.drawLine(0, 0, 759, 0);
    return image;
}

QImage ControlStrip()
{
    QImage image = BandPicture({760, 50}, bands::kControlStrip, 0);
    QPainter p(&image);
    EdgeLines(p, image.size(), false, true);
    return image;
}

// Frames the band with two nested outlines, light outside and dark one pixel further in, for a
// bevelled edge. The inner radius is one less than the outer, which keeps the corners parallel.
// The size needs to be more than 3 pixels each way for the inner rectangle to exist.
QImage SidePanel(QSize size, const Band& band)
{
    QImage image = BandPicture(size, band, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255, 22));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
    p.setPen(QColor(0, 0, 0, 150));
    p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3), 3, 3);
    return image;
}

// The speed panel with its unit: "km/h" (221) or "mph" (2221).
QImage SpeedPanel(const char* unit)
{
    QImage image = BandPicture({265, 50}, bands::kControlStrip, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 26), 1));
    p.setBrush(kWellColour);
    // Growing the well by half a pixel puts this outline on the pixels just outside it: the left
    // side is centred at x 22.5 and covers column 22. The dark outline below is shrunk by the same
    // amount and covers column 23, so the two sit side by side without overlapping.
    p.drawRoundedRect(kWell.adjusted(-0.5, -0.5, 0.5, 0.5), 5, 5);
    p.setPen(QColor(0, 0, 0, 200));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(kWell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    Caption(p, QRectF(110, 10, 80, 30), unit, 15, QColor(150, 200, 240),
            Qt::AlignLeft | Qt::AlignVCenter);
    p.setFont(UiFont(9));
    p.setPen(QColor(120, 126, 134));
    p.drawText(QRectF(4, 3, 18, 42), Qt::AlignCenter, "SPD");
    EdgeLines(p, image.size(), false, true);
    return image;
}

QImage VolumeScale()
{
    // On the control strip 10 pixels below its top; the volume slider covers y 16..30 at
    // x 27..127, its thumb centre at x 32 for 0, 77 for 5 and 123 for 10.
    QImage image = BandPicture({130, 35}, bands::kControlStrip, 10);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    icons::Speaker(p, QRectF(3, 13, 20, 20), palette::kIcon);
    // Tick positions follow the thumb's centre, not the ends of the slider, because the thumb
    // cannot travel the full width. Moving or resizing the slider means changing these numbers.
    const int marks[3] = {32, 77, 123};
    const char* texts[3] = {"0", "5", "10"};
    for (int i = 0; i < 3; ++i) {
        // Set again on each pass because Caption leaves its own pen on the painter.
        p.setPen(QColor(150, 156, 164));
        p.drawLine(QPointF(marks[i] + 0.5, 11), QPointF(marks[i] + 0.5, 14.5));
        // The label box is 20 wide and centred on its mark, for example x 22 to 42 for the mark at
        // 32. The last box runs to x 133, past the picture's 130, but the short text in its middle
        // still fits.
        Caption(p, QRectF(marks[i] - 10, -1, 20, 12), texts[i], 10, QColor(190, 196, 204),
                Qt::AlignCenter, false);
    }
    return image;
}

// The caption is centred over the switch; a longer one (English) is drawn a size smaller
// so that it stays inside the picture.
QImage SwitchCaption(const QString& text, int switchX, double px = 11)
{
    // On the control strip 10 pixels below its top; the switch covers y 19..34.
    QImage image = BandPicture({80, 35}, bands::kControlStrip, 10);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is 79 wide and starts 14 left of the switch, so the text is centred at switchX +
    // 25.5. With switchX 28 that is x 53.5, which leaves 26.5 pixels to the right edge: text wider
    // than about 53 pixels would be cut off. The box ends at y 17, above the switch.
    Caption(p, QRectF(switchX - 14, 1, 79, 16), text, px, QColor(200, 204, 210));
    return image;
}

QImage GsensorCaption()
{
    QImage image = SidePanel({126, 108}, bands::kSideTop);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Caption(p, QRectF(0, 6, 126, 22), "G-SENSOR", 12, QColor(200, 206, 214));
    p.setPen(QColor(255, 255, 255, 20));
    p.drawLine(QPointF(12, 32.5), QPointF(114, 32.5));
    // Colour marks of the X, Y and Z rows (labels at y 45, 64 and 82, 18 high).
    const QColor colours[3] = {QColor(250, 0, 250), QColor(0, 250, 250), QColor(250, 250, 0)};
    const int rows[3] = {45, 64, 82};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        // The offset of 6 centres the 6-pixel mark in its 18-pixel label row: the row at 45 has
        // its middle at 54, and the mark covers 51 to 57.
        p.drawRoundedRect(QRectF(13, rows[i] + 6, 9, 6), 2, 2);
    }
    return image;
}

QImage GpsPanel()
{
    QImage image = SidePanel({305, 53}, bands::kGpsPanel);
    return image;
}

QImage VideoArea()
{
    QImage image = Blank({760, 431});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius of 480 is larger than the distance to the farthest corner, about 445, so the
    // shade keeps falling right to the corners and never flattens into a visible ring.
    QRadialGradient g(QPointF(380, 200), 480);
    g.setColorAt(0, QColor(22, 24, 27));
    g.setColorAt(1, QColor(6, 7, 8));
    p.fillRect(image.rect(), g);
    // A faint camera mark in the middle of the empty screen.
    p.setPen(QPen(QColor(255, 255, 255, 16), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(330, 175, 80, 60), 10, 10);
    p.drawEllipse(QPointF(370, 205), 18, 18);
    p.setPen(QColor(0, 0, 0, 220));
    p.drawRect(QRectF(0.5, 0.5, 759, 430));
    return image;
}

QImage MapArea()
{
    QImage image = Blank({305, 253});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(17, 19, 22));
    p.setPen(QColor(255, 255, 255, 10));
    for (int x = 0; x < 305; x += 20)
        p.drawLine(x, 0, x, 252);
    for (int y = 0; y < 253; y += 20)
        p.drawLine(0, y, 304, y);
    // A location pin.
    QPainterPath pin;
    // Starts at the tip and returns to it. The second curve mirrors the first about x 152 (control
    // points 130 and 174, 132 and 172), so both need to be moved together to keep the pin
    // symmetrical.
    pin.moveTo(152, 150);
    pin.cubicTo(130, 118, 132, 96, 152, 96);
    pin.cubicTo(172, 96, 174, 118, 152, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(3, 91, 156, 120));
    p.drawPath(pin);
    // The pin's hole is painted in the map's base colour and not cut out, so it must be the same
    // colour as the fill at the start.
    p.setBrush(QColor(17, 19, 22));
    p.drawEllipse(QPointF(152, 113), 6, 6);
    Caption(p, QRectF(0, 160, 305, 24), "GPS", 14, QColor(90, 96, 104));
    p.setPen(QColor(255, 255, 255, 26));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 304, 252));
    return image;
}

// Seven segments a..g, lit by the digit's pattern; -1 is the blank digit with every
// segment dim.
QImage Digit(int value)
{
    // Bit i of a pattern lights segments[i] below, so the table and that array share one order.
    // For 1 the pattern 0x06 has bits 1 and 2 set, which are the two right-hand verticals. The
    // index is not checked: value must be negative or 0 to 9.
    static const int patterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int lit = value < 0 ? 0 : patterns[value];
    QImage image = Blank({24, 34}, kWellColour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Centre lines of the segments and their thickness w. The outlines reach 1.5 beyond these
    // lines and the glow another 1.5, so a lit digit fills y 0 to 34 exactly; a thicker segment or
    // glow would be clipped.
    const double l = 5, r = 19, t = 3, m = 17, b = 31, w = 3.0;
    // A flat hexagon with pointed ends, pulled in by 1 at both ends. Together with the same inset
    // on the verticals this leaves a thin slanted gap where two segments meet: the top one ends at
    // (6, 3), the upper left one at (5, 4).
    auto horizontal = [&](double y) {
        QPolygonF s({{l + 1, y},
                     {l + 1 + w / 2, y - w / 2},
                     {r - 1 - w / 2, y - w / 2},
                     {r - 1, y},
                     {r - 1 - w / 2, y + w / 2},
                     {l + 1 + w / 2, y + w / 2}});
        return s;
    };
    auto vertical = [&](double x, double y0, double y1) {
        QPolygonF s({{x, y0 + 1},
                     {x + w / 2, y0 + 1 + w / 2},
                     {x + w / 2, y1 - 1 - w / 2},
                     {x, y1 - 1},
                     {x - w / 2, y1 - 1 - w / 2},
                     {x - w / 2, y0 + 1 + w / 2}});
        return s;
    };
    const QPolygonF segments[7] = {horizontal(t), vertical(r, t, m), vertical(r, m, b),
                                   horizontal(b), vertical(l, m, b), vertical(l, t, m),
                                   horizontal(m)};
    for (int i = 0; i < 7; ++i) {
        const bool on = (lit >> i) & 1;
        if (on) {
            // A soft glow under a lit segment.
            p.setPen(QPen(QColor(92, 188, 255, 60), 3));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(segments[i]);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(on ? kSegmentLit : kSegmentDim);
        p.drawPolygon(segments[i]);
    }
    return image;
}

} // namespace

// Each entry is a bitmap number, the expected size and the function that draws it. The number
// becomes the file name, and the generator stops with an error if the drawn image has another
// size, so a size written both in the entry and in its lambda must be changed in both places.
void AddWindowPictures(std::vector<Picture>& out)
{
    out.push_back({197, {1090, 720}, Background});
    out.push_back({215, {10, 599}, [] { return Border(true); }});
    out.push_back({216, {10, 599}, [] { return Border(false); }});
    out.push_back({217, {412, 24}, TitleStrip});
    out.push_back({214, {133, 24}, TitleLeft});
    out.push_back({218, {142, 24}, TitleRight});
    out.push_back({233, {11, 70}, [] { return BottomPiece({11, 70}); }});
    out.push_back({226, {760, 20}, StripUnderVideo});
    out.push_back({227, {760, 50}, ControlStrip});
    out.push_back({219, {305, 61}, [] { return SidePanel({305, 61}, bands::kSideTop); }});
    out.push_back({220, {305, 15}, [] { return SidePanel({305, 15}, bands::kSideTop); }});
    out.push_back({221, {265, 50}, [] { return SpeedPanel("km/h"); }});
    out.push_back({2221, {265, 50}, [] { return SpeedPanel("mph"); }});
    out.push_back({222, {130, 35}, VolumeScale});
    out.push_back({223, {80, 35}, [] { return SwitchCaption("전방 / 후방", 28); }});
    out.push_back({224, {80, 35}, [] { return SwitchCaption("후방 좌우", 24); }});
    out.push_back({225, {80, 35}, [] { return SwitchCaption("후방 상하", 24); }});
    out.push_back({228, {126, 108}, GsensorCaption});
    out.push_back({230, {305, 53}, GpsPanel});
    out.push_back({231, {417, 70}, BottomLeft});
    out.push_back({401, {411, 70}, BottomRight});
    out.push_back({332, {5, 70}, [] { return BottomPiece({5, 70}); }});
    out.push_back({234, {760, 431}, VideoArea});
    out.push_back({235, {305, 253}, MapArea});
    out.push_back({285, {24, 34}, [] { return Digit(-1); }});
    // Digit d gets number 286 + d, so 0 is 286 and 9 is 295, right after the blank at 285. The
    // lambda copies d because it runs long after the loop has ended.
    for (int d = 0; d <= 9; ++d)
        out.push_back({286 + d, {24, 34}, [d] { return Digit(d); }});
}

// Reuses the numbers and sizes of the Korean captions; the files go to a folder of their own, so
// they don't overwrite those.
void AddEnglishWindowPictures(std::vector<Picture>& out)
{
    out.push_back({223, {80, 35}, [] { return SwitchCaption("Front/Rear", 28, 10); }});
    out.push_back({224, {80, 35}, [] { return SwitchCaption("Rear mirror", 24, 10); }});
    out.push_back({225, {80, 35}, [] { return SwitchCaption("Rear flip", 24, 10); }});
}

} // namespace skingen
