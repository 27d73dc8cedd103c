#include "skin/skintext.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tovra
{

int FontPixelHeight(int pointSize, int dpi)
{
    int base = 72;
    if (dpi > 150)
        base = 144;
    else if (dpi > 125)
        base = 120;
    else if (dpi > 97)
        base = 96;
    // Rounded like a multiply-then-divide with rounding to the nearest.
    const long long product = static_cast<long long>(pointSize) * dpi;
    const long long half = base / 2;
    return static_cast<int>(product >= 0 ? (product + half) / base : (product - half) / base);
}

QFont SkinFont(const QString& face, int pixelHeight, int weight)
{
    QFont font;
    // A face the system lacks is left out, so that the font matcher does not put an
    // unrelated wide face in its place before the metric-compatible ones below.
    QStringList families;
    if (QFontDatabase::hasFamily(face))
        families << face;
    if (face.compare("Arial", Qt::CaseInsensitive) == 0)
        families << "Liberation Sans";
    else if (face.compare("Tahoma", Qt::CaseInsensitive) == 0)
        families << "Liberation Sans";
    families << "NanumGothic"
             << "Noto Sans CJK KR"
             << "DejaVu Sans";
    font.setFamilies(families);
    font.setPixelSize(qMax(1, pixelHeight));
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    return font;
}

QFont SkinCellFont(const QString& face, int cellHeight, int weight)
{
    QFont font = SkinFont(face, cellHeight, weight);
    for (int px = cellHeight; px > 1 && QFontMetrics(font).height() > cellHeight; --px)
        font.setPixelSize(px - 1);
    return font;
}

void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, int format)
{
    int flags = Qt::TextSingleLine;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;

    if (format & DT_SINGLELINE) {
        QString line = text;
        line.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        if (format & DT_END_ELLIPSIS)
            line = QFontMetrics(painter.font()).elidedText(line, Qt::ElideRight, rect.width());
        painter.drawText(rect, flags, line);
        return;
    }
    flags &= ~Qt::TextSingleLine;
    flags |= Qt::AlignTop | Qt::TextWordWrap;
    QString lines = text;
    lines.replace("\r\n", "\n").replace('\r', '\n');
    // A message that wraps onto more lines than the box holds is drawn a little smaller
    // rather than losing its last lines.
    QFont font = painter.font();
    const QFont original = font;
    for (int step = 0; step < 4; ++step) {
        const QRect needed = QFontMetrics(font).boundingRect(rect, flags, lines);
        if (needed.height() <= rect.height())
            break;
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(8, font.pixelSize() * 9 / 10));
        else
            font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.9));
        painter.setFont(font);
    }
    painter.drawText(rect, flags, lines);
    painter.setFont(original);
}

} // namespace tovra
