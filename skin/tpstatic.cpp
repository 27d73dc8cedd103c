/*
 * Paints a label as two layers through a QxMemDC: a stored cut of the parent's picture, then the
 * text over it. The cut is made once per TakeBackground call, so a label that moves, or whose
 * parent changes its picture, needs another call. Changes of text and colour request a repaint
 * themselves; face, weight, format and background show at the next one.
 */
#include "skin/tpstatic.h"

#include "skin/memdc.h"
#include "skin/skintext.h"

#include <QPainter>

namespace tovra
{

CTPStatic::CTPStatic(QWidget* parent, int controlId) : QWidget(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    // The label paints every pixel itself from its background copy.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTPStatic::SetTextColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void CTPStatic::SetFontFace(const QString& face, int size)
{
    m_face = face;
    m_nSize = size;
}

void CTPStatic::AddTextFormat(int flags)
{
    m_nFormat |= flags;
}

void CTPStatic::SetWeight(int weight)
{
    m_nWeight = weight;
}

void CTPStatic::TakeBackground(const QImage& parentSurface)
{
    m_background = QImage();
    if (parentSurface.isNull())
        return;
    m_background = parentSurface.copy(geometry());
}

void CTPStatic::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QFont CTPStatic::DrawingFont(int dpi) const
{
    // Size 10 gives 13 pixels both at 96 dpi (960 / 72) and at 120 dpi (1200 / 96).
    return SkinFont(m_face, FontPixelHeight(m_nSize, dpi), m_nWeight);
}

void CTPStatic::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    target.setBackground(palette().color(QPalette::Window));
    QxMemDC dc(&target, rect());
    QPainter* p = dc.painter();
    if (!m_background.isNull())
        p->drawImage(QPoint(0, 0), m_background);
    p->setFont(DrawingFont(logicalDpiY()));
    p->setPen(m_colour);
    DrawFormattedText(*p, rect(), m_text, m_nFormat);
}

} // namespace tovra
