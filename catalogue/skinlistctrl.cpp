/*
 * A tree view used as a flat list, with rows held in its own item model, a custom header and a
 * separate scroll bar beside it. Callers fill and mark rows by number; the row delegate reads the
 * colours, tick values and highlight flags back when it paints. The view's own scroll bar stays
 * hidden but still holds the scroll position, and the visible bar is refreshed from it. Mouse
 * events clear highlights, flip ticks and are then reported as row signals. SetupSkin has to be
 * called before the visible bar exists.
 */
#include "catalogue/skinlistctrl.h"

#include "catalogue/skinheaderctrl.h"
#include "catalogue/verticalscrollbar.h"
#include "res/resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace tovra
{
namespace
{

// The highlight flag is kept in the column 0 item, apart from Qt's selection, so a row can be
// marked without being selected. This is also the default role of QStandardItem's data and
// setData, so calls that leave the role out would touch this flag.
constexpr int kDropHilitedRole = Qt::UserRole + 1;

// Draws a row's cells: the list's background or, for a selected or drop-highlighted row,
// the selection colour; the text centred in the list's text colour; the tick box picture
// in column 0 when the list has tick boxes.
class SkinRowDelegate : public QStyledItemDelegate
{
public:
    explicit SkinRowDelegate(CSkinListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Every cell asks column 0 for the flag, which colours the whole row and not just its
        // first cell.
        const QModelIndex first = index.siblingAtColumn(0);
        const bool highlighted =
            (option.state & QStyle::State_Selected) || first.data(kDropHilitedRole).toBool();
        p->fillRect(option.rect, highlighted ? m_list->SelectionColour() : m_list->BkColor());
        const QVariant check = index.data(Qt::CheckStateRole);
        // The check value is valid only while the list has tick boxes; an invalid one means no
        // picture is drawn.
        if (index.column() == 0 && check.isValid()) {
            const QImage tick = SkinImage(check.toInt() == Qt::Checked ? 270 : 271);
            QRect box(QPoint(0, 0), tick.size());
            box.moveCenter(option.rect.center());
            p->drawImage(box.topLeft(), tick);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        p->setFont(option.font);
        p->setPen(m_list->TextColor());
        // The 4 pixels match the 2-pixel margin left on each side below.
        const QString shown =
            option.fontMetrics.elidedText(text, Qt::ElideRight, option.rect.width() - 4);
        p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A font 14 pixels high would give 16 and is raised to 17; one of 20 pixels gives 22.
        size.setHeight(qMax(option.fontMetrics.height() + 2, 17));
        return size;
    }

private:
    CSkinListCtrl* m_list;
};

} // namespace

CSkinListCtrl::CSkinListCtrl(QWidget* parent, int controlId)
    : QTreeView(parent), m_model(new QStandardItemModel(this)), m_header(new CSkinHeaderCtrl(this))
{
    if (controlId)
        setObjectName(QString::number(controlId));
    setModel(m_model);
    setHeader(m_header);
    m_header->setSectionsMovable(false);
    setItemDelegate(new SkinRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view then measures one row and uses that height for all, so every row has to keep the
    // same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-item scrolling makes the scroll value count rows; ScrollRows and GetScrollPos depend on
    // this.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setDragEnabled(false);
    ApplyColours();
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateThumb(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // While the user drags the thumb, the drag itself changes the value; moving the thumb back
        // from that value would work against the mouse.
        if (!m_scrollBar || !m_scrollBar->Dragging())
            UpdateThumb();
    });
}

CSkinListCtrl::~CSkinListCtrl()
{
    // The scroll bar is the parent's child; it goes with the list.
    delete m_scrollBar;
}

void CSkinListCtrl::SetupSkin(int /*option*/, int /*size*/)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is made once, and later calls only place and show it. It is a child of the list's
    // parent because it lies outside the list's own rectangle.
    if (!m_scrollBar) {
        m_scrollBar = new CVerticalScrollbar(parentWidget());
        m_scrollBar->SetList(this);
    }
    PlaceScrollBar(true);
}

void CSkinListCtrl::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_background);
    pal.setColor(QPalette::Window, m_background);
    pal.setColor(QPalette::Text, m_text);
    pal.setColor(QPalette::Highlight, m_selectionColour);
    pal.setColor(QPalette::HighlightedText, m_text);
    setPalette(pal);
    viewport()->update();
}

void CSkinListCtrl::SetSelectionColour(const QColor& colour)
{
    m_selectionColour = colour;
    ApplyColours();
}

void CSkinListCtrl::SetBkColor(const QColor& colour)
{
    m_background = colour;
    ApplyColours();
}

void CSkinListCtrl::SetTextColor(const QColor& colour)
{
    m_text = colour;
    ApplyColours();
}

void CSkinListCtrl::PlaceScrollBar(bool show)
{
    m_scrollBarShown = show;
    if (!m_scrollBar)
        return;
    FollowList();
    // A bar without a parent would open as a window of its own.
    m_scrollBar->setVisible(show && m_scrollBar->parentWidget());
}

void CSkinListCtrl::FollowList()
{
    // The list's geometry is in its parent's coordinates, the same ones the bar uses. A list at
    // (10, 50) of 200 by 300 gets its bar at (210, 70), 280 high, beside the rows and below the
    // header. The height stops at 0 for a list shorter than its header.
    const QRect r = geometry();
    const int band = CSkinHeaderCtrl::kBandHeight;
    m_scrollBar->setGeometry(r.x() + r.width(), r.y() + band, CVerticalScrollbar::kWidth,
                             qMax(0, r.height() - band));
    UpdateThumb();
}

void CSkinListCtrl::UpdateThumb()
{
    if (m_scrollBar)
        m_scrollBar->UpdateThumb();
}

int CSkinListCtrl::InsertColumn(int column, const QString& title, int width)
{
    column = qBound(0, column, m_model->columnCount());
    m_model->insertColumn(column);
    m_model->setHeaderData(column, Qt::Horizontal, title);
    m_header->resizeSection(column, width);
    if (m_checkBoxes && column == 0)
        SetCheckBoxes(true);
    return column;
}

int CSkinListCtrl::GetColumnCount() const
{
    return m_model->columnCount();
}

void CSkinListCtrl::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    // Switching on keeps a tick that is already there and gives the other rows an unticked value.
    // Switching off stores an invalid value, which removes the pictures and loses the ticks.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (QStandardItem* item = m_model->item(row, 0))
            item->setData(on ? QVariant(item->checkState()) : QVariant(), Qt::CheckStateRole);
}

void CSkinListCtrl::SetHeaderDragDrop(bool on)
{
    m_header->setSectionsMovable(on);
}

void CSkinListCtrl::SetColumnOrderArray(const QList<int>& order)
{
    // Entry i names the logical column to show at place i. From the natural order, {2, 0, 1} first
    // moves column 2 to the front, after which 0 and 1 already stand right. Going from left to
    // right keeps the places already filled. Numbers outside the columns are skipped.
    for (int visual = 0; visual < order.size(); ++visual) {
        const int logical = order[visual];
        if (logical < 0 || logical >= m_header->count())
            continue;
        m_header->moveSection(m_header->visualIndex(logical), visual);
    }
}

QList<int> CSkinListCtrl::GetColumnOrderArray() const
{
    QList<int> order;
    for (int visual = 0; visual < m_header->count(); ++visual)
        order << m_header->logicalIndex(visual);
    return order;
}

int CSkinListCtrl::InsertItem(int row, const QString& text)
{
    // A negative row inserts at the top and one past the end appends, so callers should go on with
    // the returned row, not the one they passed.
    row = qBound(0, row, m_model->rowCount());
    QList<QStandardItem*> items;
    // Each column gets an item, since SetItemText writes only to items that exist. At least one is
    // made, so items[0] below is there even before the first column.
    const int columns = qMax(1, m_model->columnCount());
    for (int c = 0; c < columns; ++c) {
        auto* item = new QStandardItem(c == 0 ? text : QString());
        // Leaving out the user-checkable flag keeps Qt from flipping the tick itself;
        // mouseReleaseEvent does it, and with both the tick would flip twice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        items << item;
    }
    if (m_checkBoxes)
        items[0]->setData(Qt::Unchecked, Qt::CheckStateRole);
    // The model owns the items from here on.
    m_model->insertRow(row, items);
    return row;
}

bool CSkinListCtrl::SetItemText(int row, int column, const QString& text)
{
    QStandardItem* item = m_model->item(row, column);
    if (!item)
        return false;
    item->setText(text);
    return true;
}

QString CSkinListCtrl::GetItemText(int row, int column) const
{
    const QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

int CSkinListCtrl::GetItemCount() const
{
    return m_model->rowCount();
}

void CSkinListCtrl::DeleteAllItems()
{
    m_model->removeRows(0, m_model->rowCount());
    // Columns and titles stay. The scroll range is recomputed at once, so that the thumb is then
    // set from the emptied list.
    updateGeometries();
    UpdateThumb();
}

void CSkinListCtrl::SetCheck(int row, bool checked)
{
    // Ignored without tick boxes, as a stored value would make the delegate draw one.
    if (QStandardItem* item = m_model->item(row, 0); item && m_checkBoxes)
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int CSkinListCtrl::GetCheck(int row) const
{
    const QStandardItem* item = m_model->item(row, 0);
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
}

// The mask says which flags may change and the state gives their new values. State 0 with mask
// LVIS_SELECTED deselects the row and leaves its drop highlight alone. Selecting a row clears the
// earlier selection, while drop highlights are set row by row and may stand on several rows.
void CSkinListCtrl::SetItemState(int row, int state, int mask)
{
    QStandardItem* item = m_model->item(row, 0);
    if (!item)
        return;
    if (mask & LVIS_SELECTED) {
        const QModelIndex index = m_model->index(row, 0);
        if (state & LVIS_SELECTED)
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
        else
            selectionModel()->select(index,
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    if (mask & LVIS_DROPHILITED)
        item->setData(bool(state & LVIS_DROPHILITED), kDropHilitedRole);
    viewport()->update();
}

int CSkinListCtrl::GetItemState(int row, int mask) const
{
    const QStandardItem* item = m_model->item(row, 0);
    if (!item)
        return 0;
    int state = 0;
    if (selectionModel()->isRowSelected(row, QModelIndex()))
        state |= LVIS_SELECTED;
    if (item->data(kDropHilitedRole).toBool())
        state |= LVIS_DROPHILITED;
    return state & mask;
}

void CSkinListCtrl::EnsureVisible(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
    UpdateThumb();
}

int CSkinListCtrl::GetSelectedRow() const
{
    // Counts only the real selection; a row that is merely drop-highlighted is not reported.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CSkinListCtrl::SendScroll(int code)
{
    QScrollBar* bar = verticalScrollBar();
    // The slider actions stop at the ends of the range, so no bounds test is needed; other codes
    // scroll nothing.
    switch (code) {
    case SB_LINEUP:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case SB_LINEDOWN:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case SB_PAGEUP:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case SB_PAGEDOWN:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        break;
    }
    UpdateThumb();
}

void CSkinListCtrl::ScrollRows(int rows)
{
    QScrollBar* bar = verticalScrollBar();
    // A negative count scrolls up. The bar limits the result: from row 5, -8 ends at 0.
    bar->setValue(bar->value() + rows);
}

int CSkinListCtrl::GetScrollPos() const
{
    return verticalScrollBar()->value();
}

int CSkinListCtrl::GetScrollLimit() const
{
    return verticalScrollBar()->maximum();
}

int CSkinListCtrl::RowHeight() const
{
    // Row 0 stands for all rows. An empty list answers 0, so test it before dividing by it.
    return m_model->rowCount() ? rowHeight(m_model->index(0, 0)) : 0;
}

void CSkinListCtrl::paintEvent(QPaintEvent* event)
{
    if (!m_scrollBar || !m_scrollBar->Dragging())
        UpdateThumb();
    QTreeView::paintEvent(event);
}

void CSkinListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press on empty space keeps the highlights; a press on a row clears them with any mouse
    // button.
    if (index.isValid()) {
        // A row picked by the user is the one highlighted row.
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (QStandardItem* item = m_model->item(row, 0))
                item->setData(false, kDropHilitedRole);
    }
    QTreeView::mousePressEvent(event);
}

void CSkinListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The row under the release counts, even if the press was on another one.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_checkBoxes && index.isValid() && index.column() == 0) {
        QStandardItem* item = m_model->item(index.row(), 0);
        const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The tick is flipped before the signal, so receivers of RowClicked already see the new
        // state. A double-click brings two releases, which flips a tick twice and so restores it.
        item->setData(checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // -1 tells the receiver that the click hit no row; the double-click signal does the same.
    Q_EMIT RowClicked(index.isValid() ? index.row() : -1);
}

void CSkinListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    Q_EMIT RowDoubleClicked(index.isValid() ? index.row() : -1);
}

void CSkinListCtrl::wheelEvent(QWheelEvent* event)
{
    SendScroll(event->angleDelta().y() < 0 ? SB_LINEDOWN : SB_LINEUP);
    UpdateThumb();
    QTreeView::wheelEvent(event);
}

void CSkinListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Keys do not move the lists' selection.
    UpdateThumb();
    // Accepting the event also keeps the key from being passed on to the parent widget.
    event->accept();
}

void CSkinListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    UpdateThumb();
    event->accept();
}

void CSkinListCtrl::moveEvent(QMoveEvent* event)
{
    QTreeView::moveEvent(event);
    // The bar is a sibling and does not move along with the list by itself. Before SetupSkin there
    // is none, and FollowList would use a null pointer.
    if (m_scrollBar)
        FollowList();
}

void CSkinListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // The bar's place depends on the list's width and its length on the list's height, so both are
    // set anew here.
    if (m_scrollBar)
        FollowList();
}

} // namespace tovra
