/*
 * Keeps a picture and a content kind, and stretches the picture over the widget only while the
 * kind is kPhoto.
 */
#include "skin/dlgdisplay.h"

#include <QPainter>

namespace tovra
{

DlgDisplay::DlgDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName("130");
}

void DlgDisplay::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void DlgDisplay::SetContentKind(int kind)
{
    m_nKind = kind;
    update();
}

void DlgDisplay::paintEvent(QPaintEvent*)
{
    // With nothing to show, only the widget's own background remains.
    if (m_nKind != kPhoto || m_picture.isNull())
        return;
    QPainter p(this);
    // Colour on colour: plain pixel replication, no smoothing.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), m_picture);
}

} // namespace tovra
