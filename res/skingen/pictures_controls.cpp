// Sliders, the G-sensor graph, the list's header band and scroll bar, the dialog
// backgrounds and buttons, and the loading spinner.
#include "skinpaint.h"
#include "skinpictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

namespace skingen
{
namespace
{

// A slider channel: a rounded groove across the picture, empty or filled with the accent.
QImage Channel(QSize size, const Band& band, double yOffset, bool active)
{
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The band goes down first so that the antialiased groove edges mix with the panel's colours
    // instead of an empty background.
    FillBand(p, QRectF(QPointF(0, 0), QSizeF(size)), band, yOffset);
    // The groove is 6 pixels high, or less where that would leave under 1.5 pixels above and
    // below. Heights 9 and 14 both give 6, starting at y 1.5 and y 4. The picture must be more
    // than 3 pixels high.
    const double h = std::min(6.0, size.height() - 3.0);
    const QRectF groove(0.5, (size.height() - h) / 2.0, size.width() - 1.0, h);
    QLinearGradient g(groove.topLeft(), groove.bottomLeft());
    // Only colours differ between the two states; the groove's shape is shared, so changing from
    // one picture to the other moves no edge.
    if (active) {
        g.setColorAt(0, palette::kAccent);
        g.setColorAt(1, palette::kAccentLight);
        p.setPen(QColor(1, 40, 72));
    } else {
        g.setColorAt(0, QColor(6, 7, 8));
        g.setColorAt(1, QColor(34, 36, 40));
        p.setPen(QColor(0, 0, 0, 180));
    }
    p.setBrush(g);
    p.drawRoundedRect(groove, h / 2, h / 2);
    return image;
}

// A slider thumb: a light metal cap; the active one (while dragging) glows blue.
QImage Thumb(QSize size, const Band& band, double yOffset, bool active)
{
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillBand(p, QRectF(QPointF(0, 0), QSizeF(size)), band, yOffset);
    // Pulled in by half a pixel because the one-pixel outline is centred on the path; otherwise
    // half of it would fall outside the picture. A 17 x 9 thumb gets a cap from (0.5, 0.5) to
    // (16.5, 8.5).
    const QRectF cap = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(cap.topLeft(), cap.bottomLeft());
    g.setColorAt(0, active ? QColor(170, 214, 250) : QColor(232, 235, 240));
    g.setColorAt(1, active ? palette::kAccentLight : QColor(140, 146, 154));
    p.setPen(active ? QColor(2, 50, 90) : QColor(24, 26, 28));
    p.setBrush(g);
    p.drawRoundedRect(cap, 2.5, 2.5);
    p.setPen(active ? QColor(2, 60, 110) : QColor(96, 102, 110));
    // The grip line runs down the middle: x 8.5 for the 17-pixel thumb, x 5 for the 10-pixel one.
    const double cx = size.width() / 2.0;
    p.drawLine(QPointF(cx, 2.5), QPointF(cx, size.height() - 2.5));
    return image;
}

// The G-sensor graph's background: the plot rectangle (30, 14)-(625, 95) with 9 pixels
// per unit around the zero line at y 54 and 60 seconds across.
QImage GraphBackground()
{
    QImage image = Blank({630, 108});
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 108);
    g.setColorAt(0, QColor(20, 22, 25));
    g.setColorAt(1, QColor(10, 11, 13));
    p.fillRect(image.rect(), g);
    // right and bottom are exclusive: the fill below covers x 30 to 624 and y 14 to 94. Whatever
    // plots values over this picture has to use the same five numbers.
    const int left = 30, top = 14, right = 625, bottom = 95, zero = 54;
    p.fillRect(QRect(left, top, right - left, bottom - top), QColor(8, 9, 11));
    p.setPen(QColor(255, 255, 255, 16));
    // Unit 4 lands on y 18 and unit -4 on y 90, both inside the plot. Zero is left out because it
    // gets its own stronger line, drawn after the second marks so that it lies over them.
    for (int unit = -4; unit <= 4; ++unit)
        if (unit != 0)
            p.drawLine(left, zero - 9 * unit, right - 1, zero - 9 * unit);
    // Only the five inner marks are drawn, at x 129, 228, 327, 426 and 525; the frame stands for 0
    // and 60 seconds.
    for (int s = 1; s < 6; ++s) {
        const int x = left + s * (right - left) / 6;
        p.drawLine(x, top, x, bottom - 1);
    }
    p.setPen(QColor(3, 91, 156, 200));
    p.drawLine(left, zero, right - 1, zero);
    p.setPen(QColor(110, 116, 124));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so this frame runs from 29 to 625 and 13 to 95, just around the plot and not over it.
    p.drawRect(QRect(left - 1, top - 1, right - left + 1, bottom - top + 1));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(UiFont(9));
    p.setPen(QColor(140, 146, 154));
    // Every second unit is labelled. The plus sign is added by hand, since QString::number writes
    // a sign for negative values only.
    for (int unit : {4, 2, 0, -2, -4}) {
        const int y = zero - 9 * unit;
        p.drawLine(left - 4, y, left - 2, y);
        p.drawText(QRect(0, y - 6, left - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                   unit > 0 ? QString("+%1").arg(unit) : QString::number(unit));
    }
    for (int s = 0; s <= 6; ++s) {
        // Multiplying before dividing makes the last tick land exactly on 625; a step rounded
        // first to 99 would end at 624.
        const int x = left + s * (right - left) / 6;
        p.drawLine(x, bottom + 1, x, bottom + 3);
        const Qt::Alignment align =
            s == 6 ? Qt::AlignRight : (s == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        // Labels are 40 pixels wide and centred on their tick, except the outer two. Centred on x
        // 625 the last would reach 645, past the picture's 630, so it ends at its tick, and the
        // first starts at its tick to match.
        QRect r(x - 20, bottom + 2, 40, 11);
        if (s == 0)
            r.moveLeft(x);
        if (s == 6)
            r.moveRight(x);
        p.drawText(r, align | Qt::AlignVCenter, QString("%1s").arg(s * 10));
    }
    p.setPen(QColor(120, 126, 134));
    p.drawText(QRect(left, 0, 200, top), Qt::AlignLeft | Qt::AlignVCenter, "G");
    return image;
}

QImage HeaderBand()
{
    QImage image = Blank({3, 20});
    QPainter p(&image);
    // The colour changes from top to bottom only, so all three columns are alike and the picture
    // can be repeated sideways without a seam.
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(24, 25, 27));
    g.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(image.rect(), g);
    return image;
}

QImage ScrollTrack()
{
    QImage image = Blank({11, 6});
    QPainter p(&image);
    // Here the colour changes across the width only, so the picture can be repeated downwards
    // without a seam.
    QLinearGradient g(0, 0, 11, 0);
    g.setColorAt(0, QColor(10, 11, 12));
    g.setColorAt(0.5, QColor(26, 28, 31));
    g.setColorAt(1, QColor(10, 11, 12));
    p.fillRect(image.rect(), g);
    return image;
}

QImage ScrollArrow(bool up)
{
    QImage image = Blank({11, 11});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 11);
    g.setColorAt(0, QColor(70, 75, 82));
    g.setColorAt(1, QColor(36, 39, 43));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(12, 13, 14));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 10, 10));
    // The two triangles mirror each other about the picture's middle at y 5.5: the tips are at 3
    // and 8, the bases at 7.5 and 3.5.
    QPolygonF tri = up ? QPolygonF({{5.5, 3}, {8.5, 7.5}, {2.5, 7.5}})
                       : QPolygonF({{5.5, 8}, {8.5, 3.5}, {2.5, 3.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kIcon);
    p.drawPolygon(tri);
    return image;
}

QImage ScrollThumb()
{
    QImage image = Blank({11, 17});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills the corners that the rounded thumb leaves open.
    p.fillRect(image.rect(), QColor(18, 19, 21));
    QLinearGradient g(0, 0, 11, 0);
    g.setColorAt(0, QColor(150, 156, 164));
    g.setColorAt(1, QColor(96, 102, 110));
    p.setPen(QColor(10, 11, 12));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 10, 16), 3, 3);
    p.setPen(QColor(60, 64, 70));
    // Three grip lines at y 6.5, 8.5 and 10.5, centred on the 17-pixel height.
    for (int y : {6, 8, 10})
        p.drawLine(QPointF(3, y + 0.5), QPointF(8, y + 0.5));
    return image;
}

// Dialog background: a dark title band 35 pixels high with an accent line under it, a
// grey body, and a footer band 54 pixels high that holds the buttons.
QImage DialogBackground(QSize size)
{
    QImage image = Blank(size);
    QPainter p(&image);
    // The footer starts at y 146 in the 200-pixel dialog and at 246 in the 300-pixel one. The
    // height must be above 91, or title, accent line and footer leave no room for the body.
    const int w = size.width(), h = size.height(), footer = h - 54;
    QLinearGradient title(0, 0, 0, 35);
    title.setColorAt(0, QColor(52, 56, 62));
    title.setColorAt(1, QColor(22, 24, 27));
    p.fillRect(QRect(0, 0, w, 35), title);
    p.fillRect(QRect(0, 35, w, 2), palette::kAccent);
    QLinearGradient body(0, 37, 0, footer);
    body.setColorAt(0, QColor(204, 207, 211));
    body.setColorAt(1, QColor(184, 188, 193));
    p.fillRect(QRect(0, 37, w, footer - 37), body);
    // The same colour lies behind the buttons in DialogButton, so their corners vanish into the
    // footer; change it for both together.
    p.fillRect(QRect(0, footer, w, h - footer), bands::kDialogFooter);
    p.setPen(QColor(120, 124, 130));
    // A dark line with a light one right under it makes the footer's edge look cut in.
    p.drawLine(0, footer, w - 1, footer);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(0, footer + 1, w - 1, footer + 1);
    p.setPen(QColor(10, 11, 12));
    // One less than the size each way, because the outline adds a pixel. Drawn after the bands so
    // that it covers their ends.
    p.drawRect(QRect(0, 0, w - 1, h - 1));
    p.setPen(QColor(255, 255, 255, 30));
    p.drawLine(1, 1, w - 2, 1);
    return image;
}

// Dialog button, 150 x 32, on the footer band; OK is the accent-coloured one.
QImage DialogButton(const QString& text, bool primary, bool pressed)
{
    QImage image = Blank({150, 32}, bands::kDialogFooter);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room at the bottom for the shadow: the box ends at y 30 and its copy, moved down by
    // 1.5, at 31.5 of 32.
    const QRectF box(1, 1, 148, 29);
    if (!pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(box.translated(0, 1.5), 6, 6);
    }
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    // A raised button runs from light to dark; a pressed one is darkest at the top, and with no
    // shadow or gloss and its label moved by one pixel it looks pushed in.
    if (primary) {
        g.setColorAt(0, pressed ? QColor(2, 62, 108) : QColor(40, 132, 204));
        g.setColorAt(1, pressed ? QColor(3, 91, 156) : QColor(3, 80, 140));
    } else {
        g.setColorAt(0, pressed ? QColor(24, 26, 29) : QColor(86, 92, 100));
        g.setColorAt(1, pressed ? QColor(50, 54, 60) : QColor(40, 43, 48));
    }
    p.setPen(pressed ? QColor(10, 30, 50) : QColor(16, 18, 20));
    p.setBrush(g);
    p.drawRoundedRect(box, 6, 6);
    if (!pressed) {
        // The shine fades out at half height, y 15.5. Below that the gradient keeps its last,
        // fully transparent colour, so filling the whole box leaves the lower half unchanged.
        QLinearGradient gloss(box.topLeft(), QPointF(box.left(), box.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, 50));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawRoundedRect(box.adjusted(1, 1, -1, 0), 5, 5);
    }
    const QRectF label = box.translated(pressed ? 1 : 0, pressed ? 1 : 0);
    p.setFont(UiFont(14, true));
    // The dark copy one pixel lower must come first, so that the light text covers all but its
    // lower edge.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(label.translated(0, 1), Qt::AlignCenter, text);
    p.setPen(QColor(245, 247, 250));
    p.drawText(label, Qt::AlignCenter, text);
    return image;
}

// Loading spinner frame k of twelve: twelve spokes, the k-th brightest with a fading
// tail behind it.
QImage SpinnerFrame(int k)
{
    QImage image = Blank({100, 100});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(22, 24, 27));
    QLinearGradient g(0, 0, 0, 100);
    g.setColorAt(0, QColor(46, 50, 55));
    g.setColorAt(1, QColor(22, 24, 27));
    p.setPen(QColor(8, 9, 10));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 99, 99), 10, 10);
    p.setPen(QColor(255, 255, 255, 24));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 97, 97), 9, 9);
    // Moves the origin to the centre for the spokes, so it has to come after the panel, which is
    // drawn in picture coordinates.
    p.translate(50, 50);
    for (int i = 0; i < 12; ++i) {
        // Adding 12 keeps the remainder from going negative: frame 2 and spoke 11 give 3, meaning
        // the spoke led three frames ago. Needs k from 0 to 11.
        const int age = (k - i + 12) % 12; // 0 = the leading spoke
        QColor c = age == 0 ? palette::kAccentLight.lighter(115) : palette::kAccentLight;
        // The next spoke has 0.89 and the one at age 7 has 0.23; from age 8 on the floor of 0.14
        // holds, so no spoke disappears.
        c.setAlphaF(std::max(0.14, 1.0 - age * 0.11));
        QPen pen(c, 6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Spoke 0 points straight up and, as y grows downwards, higher numbers go clockwise;
        // rising k therefore turns the bright spoke clockwise.
        const double a = qDegreesToRadians(i * 30.0 - 90.0);
        p.drawLine(QPointF(std::cos(a) * 18, std::sin(a) * 18),
                   QPointF(std::cos(a) * 34, std::sin(a) * 34));
    }
    return image;
}

} // namespace

// Each entry joins a picture number, its size and the function that draws it. The size is written
// again inside the lambdas, which take no arguments, so both places must change together. A
// slider's channel and thumb share band and offset, which keeps the background behind them in
// line.
void AddControlPictures(std::vector<Picture>& out)
{
    // Position slider on the strip under the video, 5 pixels below its top.
    out.push_back({202, {571, 9}, [] { return Channel({571, 9}, bands::kUnderVideo, 5, false); }});
    out.push_back({213, {571, 9}, [] { return Channel({571, 9}, bands::kUnderVideo, 5, true); }});
    out.push_back({203, {17, 9}, [] { return Thumb({17, 9}, bands::kUnderVideo, 5, false); }});
    out.push_back({204, {17, 9}, [] { return Thumb({17, 9}, bands::kUnderVideo, 5, true); }});
    // Volume slider on the control strip, 26 pixels below its top.
    out.push_back({207, {101, 14}, [] {
                       return Channel({101, 14}, bands::kControlStrip, 26, false);
                   }});
    out.push_back({208, {101, 14}, [] {
                       return Channel({101, 14}, bands::kControlStrip, 26, true);
                   }});
    out.push_back({351, {10, 14}, [] { return Thumb({10, 14}, bands::kControlStrip, 26, false); }});
    out.push_back({352, {10, 14}, [] { return Thumb({10, 14}, bands::kControlStrip, 26, true); }});

    out.push_back({229, {630, 108}, GraphBackground});

    out.push_back({338, {3, 20}, HeaderBand});
    out.push_back({339, {11, 6}, ScrollTrack});
    out.push_back({340, {11, 11}, [] { return ScrollArrow(true); }});
    out.push_back({341, {11, 11}, [] { return ScrollArrow(false); }});
    out.push_back({342, {11, 17}, ScrollThumb});

    out.push_back({374, {400, 200}, [] { return DialogBackground({400, 200}); }});
    out.push_back({375, {400, 300}, [] { return DialogBackground({400, 300}); }});
    out.push_back({376, {150, 32}, [] { return DialogButton("취소", false, false); }});
    out.push_back({377, {150, 32}, [] { return DialogButton("취소", false, true); }});
    out.push_back({378, {150, 32}, [] { return DialogButton("닫기", false, false); }});
    out.push_back({379, {150, 32}, [] { return DialogButton("닫기", false, true); }});
    out.push_back({380, {150, 32}, [] { return DialogButton("확인", true, false); }});
    out.push_back({381, {150, 32}, [] { return DialogButton("확인", true, true); }});

    // Takes numbers 382 to 393. k is captured by value because the loop variable is gone once the
    // function is called later.
    for (int k = 0; k < 12; ++k)
        out.push_back({382 + k, {100, 100}, [k] { return SpinnerFrame(k); }});
}

// Reuses numbers 376 to 381 with the same sizes and states as the Korean buttons, since SkinImage
// looks for a translated picture under the same number. Numbers not listed here fall back to the
// program's own pictures.
void AddEnglishControlPictures(std::vector<Picture>& out)
{
    out.push_back({376, {150, 32}, [] { return DialogButton("Cancel", false, false); }});
    out.push_back({377, {150, 32}, [] { return DialogButton("Cancel", false, true); }});
    out.push_back({378, {150, 32}, [] { return DialogButton("Close", false, false); }});
    out.push_back({379, {150, 32}, [] { return DialogButton("Close", false, true); }});
    out.push_back({380, {150, 32}, [] { return DialogButton("OK", true, false); }});
    out.push_back({381, {150, 32}, [] { return DialogButton("OK", true, true); }});
}

} // namespace skingen
