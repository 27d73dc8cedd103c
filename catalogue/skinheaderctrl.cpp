/*
 * Paints the column titles of a list in one routine that serves both the screen and an image of
 * the header. Column sizes are set by code, since resizing by the user is switched off.
 */
#include "catalogue/skinheaderctrl.h"

#include "skin/memdc.h"
#include "skin/skintext.h"

#include <QAbstractItemModel>
#include <QPainter>

namespace tovra
{

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    setHighlightSections(false);
    setSectionsClickable(false);
    // Without this the style's own minimum would widen very narrow columns.
    setMinimumSectionSize(0);
    setFixedHeight(kBandHeight);
}

void CSkinHeaderCtrl::Paint(QPainter& p) const
{
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(199, 198, 198));
    p.setFont(parentWidget() ? parentWidget()->font() : font());
    if (!model())
        return;
    for (int logical = 0; logical < count(); ++logical) {
        const int width = sectionSize(logical);
        if (isSectionHidden(logical) || width <= 0)
            continue;
        // The viewport position follows dragged column order and scrolling, so looping over
        // logical columns still puts each title in its place.
        const QRect item(sectionViewportPosition(logical), 0, width, height());
        const QString title = model()->headerData(logical, Qt::Horizontal).toString();
        DrawFormattedText(p, item.adjusted(2, 2, -2, -2), title,
                          DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

QImage CSkinHeaderCtrl::Render() const
{
    // At least one pixel each way, because a painter cannot open an empty image.
    QImage image(size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    Paint(p);
    return image;
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent*)
{
    QPainter target(viewport());
    CMemoryDC dc(&target, viewport()->rect());
    Paint(*dc.painter());
}

void CSkinHeaderCtrl::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click on a divider would size the column to its contents: refused.
}

} // namespace tovra
