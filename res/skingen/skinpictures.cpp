#include "skinpictures.h"

#include "skinpaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace skingen
{
namespace
{

// Icon 128, also the program's icon on the desktop: a camera lens on a charcoal rounded
// square, lit from the top left, with the red recording light. Drawn on a 64-unit grid and
// scaled, so every size shows the same picture.
QImage DrawIcon()
{
    return DrawProgramIcon(64);
}

std::vector<Picture> MakeTable()
{
    std::vector<Picture> out = {{128, {64, 64}, DrawIcon}};
    AddWindowPictures(out);
    AddButtonPictures(out);
    AddControlPictures(out);
    return out;
}

} // namespace

QImage DrawProgramIcon(int size)
{
    QImage image = Blank({size, size});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient body(0, 0, 0, 64);
    body.setColorAt(0, QColor(74, 78, 84));
    body.setColorAt(1, QColor(28, 30, 34));
    p.setPen(QPen(QColor(12, 12, 14), 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
    QRadialGradient lens(QPointF(28, 28), 22);
    lens.setColorAt(0, QColor(60, 140, 210));
    lens.setColorAt(0.6, QColor(3, 91, 156));
    lens.setColorAt(1, QColor(8, 24, 44));
    p.setPen(QPen(QColor(150, 156, 164), 3));
    p.setBrush(lens);
    p.drawEllipse(QPointF(32, 32), 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(26, 25), 5, 4);
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(51, 13), 4, 4);
    return image;
}

const std::vector<Picture>& Pictures()
{
    static const std::vector<Picture> pictures = MakeTable();
    return pictures;
}

const std::vector<Picture>& EnglishPictures()
{
    static const std::vector<Picture> table = [] {
        std::vector<Picture> out;
        AddEnglishWindowPictures(out);
        AddEnglishControlPictures(out);
        return out;
    }();
    return table;
}

} // namespace skingen
