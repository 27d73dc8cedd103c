// The recording lists' control: a report-style list of text rows dressed in the dark
// skin. Selected rows are drawn in the list's own selection colour (never the system
// highlight, with or without focus), the header is a CSkinHeaderCtrl, and the native
// scroll bars give way to a CVerticalScrollbar placed beside the list. Keys do not move
// the selection; the wheel scrolls one row more than the platform's own step.
#pragma once

#include <QColor>
#include <QList>
#include <QTreeView>

class QStandardItemModel;

namespace tovra
{

class CSkinHeaderCtrl;
class CVerticalScrollbar;

class CSkinListCtrl : public QTreeView
{
    Q_OBJECT
public:
    // Row state bits.
    static constexpr int LVIS_SELECTED = 0x2;
    static constexpr int LVIS_DROPHILITED = 0x8;
    // Scroll requests, as the scroll bar sends them.
    enum ScrollCode {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
    };

    explicit CSkinListCtrl(QWidget* parent = nullptr, int controlId = 0);
    ~CSkinListCtrl() override;

    // Called once by the owner after creating the list and giving it a parent: turns the
    // native scroll bars off, creates the skinned scroll bar beside the list and shows it.
    // The owner passes option 0 and size 16; neither changes what is drawn.
    void SetupSkin(int option = 0, int size = 16);
    void SetSelectionColour(const QColor& colour);
    const QColor& SelectionColour() const { return m_selectionColour; }
    void SetBkColor(const QColor& colour);
    void SetTextColor(const QColor& colour);
    const QColor& BkColor() const { return m_background; }
    const QColor& TextColor() const { return m_text; }
    // Puts the scroll bar beside the list (right edge, below the header band) and shows or
    // hides it; call after moving, showing or hiding the list.
    void PlaceScrollBar(bool show);
    void UpdateThumb();

    // Columns and their look.
    int InsertColumn(int column, const QString& title, int width);
    int GetColumnCount() const;
    // Tick boxes in column 0 of every row.
    void SetCheckBoxes(bool on);
    // Lets the user drag the columns to a new order.
    void SetHeaderDragDrop(bool on);
    // Display order of the columns, by column number.
    void SetColumnOrderArray(const QList<int>& order);
    QList<int> GetColumnOrderArray() const;

    // Rows.
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const;
    void DeleteAllItems();
    void SetCheck(int row, bool checked);
    int GetCheck(int row) const;
    void SetItemState(int row, int state, int mask);
    int GetItemState(int row, int mask) const;
    void EnsureVisible(int row);
    // The first selected row, or -1.
    int GetSelectedRow() const;

    // Scrolling as the scroll bar and the wheel drive it.
    void SendScroll(int code);
    void ScrollRows(int rows);
    int GetScrollPos() const;
    int GetScrollLimit() const;
    int RowHeight() const;

    CSkinHeaderCtrl* Header() const { return m_header; }
    CVerticalScrollbar* ScrollBar() const { return m_scrollBar; }
    QStandardItemModel* Model() const { return m_model; }
    int ControlId() const { return objectName().toInt(); }

Q_SIGNALS:
    // A click or double click on a row; -1 when it fell on no row.
    void RowClicked(int row);
    void RowDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyColours();
    // Keeps the scroll bar at the list's right edge when the list moves or changes size.
    void FollowList();

    QStandardItemModel* m_model;
    CSkinHeaderCtrl* m_header;
    CVerticalScrollbar* m_scrollBar = nullptr;
    QColor m_selectionColour{115, 123, 165};
    QColor m_background{255, 255, 255};
    QColor m_text{0, 0, 0};
    bool m_checkBoxes = false;
    bool m_scrollBarShown = false;
};

} // namespace tovra
