/*
 * Drives the three list controls for dates, hours and recordings: sets them up, fills them from
 * the built rows and reports clicks as signals. SetViews comes first, since the fill and the text
 * and tick methods use the views without a null check. After Fill, SelectAfterBuild restores the
 * highlights, because filling deletes the old rows. The recording's full name travels in a hidden
 * column of the file list, from which TickedNames reads it back.
 */
#include "catalogue/recordinglists.h"

#include "catalogue/skinlistctrl.h"
#include "skin/skintext.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace tovra
{
namespace
{

struct Column {
    const char* title;
    int width;
};

const Column kDateColumns[] = {{QT_TRANSLATE_NOOP("Lists", "날짜"), 73}};
const Column kHourColumns[] = {{QT_TRANSLATE_NOOP("Lists", "시"), 39}};
// The columns match FileRow::columns by index. The last two have no title or width and are hidden
// in SetViews, but their text can still be read.
const Column kFileColumns[] = {{"", 20},
                               {QT_TRANSLATE_NOOP("Lists", "분/초"), 70},
                               {QT_TRANSLATE_NOOP("Lists", "녹화타입"), 70},
                               {"", 0},
                               {"", 0}};

// N is deduced from the array, so a column added to a table above is inserted without a count to
// keep in step. Titles are translated here, at run time; the macro in the tables only marks them
// for extraction.
template <std::size_t N>
void SetColumns(CSkinListCtrl* list, const Column (&columns)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        list->InsertColumn(static_cast<int>(i),
                           QCoreApplication::translate("Lists", columns[i].title),
                           columns[i].width);
}

constexpr int kHighlight = CSkinListCtrl::LVIS_SELECTED | CSkinListCtrl::LVIS_DROPHILITED;

} // namespace

QFont ListLook::Font()
{
    return SkinCellFont(QStringLiteral("Tahoma"), 14);
}

RecordingLists::RecordingLists(QObject* parent) : QObject(parent) {}

// All three views have to be non-null. Call it once for a set of views: a repeated call would
// insert the columns and connect the signals again, and one click would then be reported twice.
void RecordingLists::SetViews(CSkinListCtrl* dateList, CSkinListCtrl* hourList,
                              CSkinListCtrl* fileList)
{
    m_dateView = dateList;
    m_hourView = hourList;
    m_fileView = fileList;
    const ListLook look;
    for (CSkinListCtrl* list : {dateList, hourList, fileList}) {
        list->setFont(ListLook::Font());
        list->SetupSkin(0, 16);
        list->SetBkColor(look.background);
        list->SetTextColor(look.text);
        list->SetSelectionColour(look.selection);
    }
    fileList->SetCheckBoxes(true);
    fileList->SetHeaderDragDrop(true);
    SetColumns(dateList, kDateColumns);
    SetColumns(hourList, kHourColumns);
    SetColumns(fileList, kFileColumns);
    fileList->setColumnHidden(3, true);
    fileList->setColumnHidden(4, true);
    // Minute-second first, then the kind, then the tick box; the hidden columns last.
    fileList->SetColumnOrderArray({1, 2, 0, 3, 4});

    // Negative rows are held back here and in the two connections below, so receivers can use the
    // row as an index.
    connect(dateList, &CSkinListCtrl::RowClicked, this, [this](int row) {
        if (row >= 0)
            Q_EMIT dateClicked(row);
    });
    connect(hourList, &CSkinListCtrl::RowClicked, this, [this](int row) {
        if (row >= 0)
            Q_EMIT hourClicked(row);
    });
    connect(fileList, &CSkinListCtrl::RowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            Q_EMIT fileDoubleClicked(row);
    });
}

void RecordingLists::Fill(const ListRows& rows)
{
    Clear();
    for (const QString& d : rows.dates)
        m_dateView->InsertItem(m_dateView->GetItemCount(), d);
    for (const QString& h : rows.hours)
        m_hourView->InsertItem(m_hourView->GetItemCount(), h);
    for (const FileRow& f : rows.files) {
        // The remaining cells go to the row that InsertItem answers, so they follow the item
        // wherever the list placed it.
        const int row = m_fileView->InsertItem(m_fileView->GetItemCount(), f.columns[0]);
        for (int c = 1; c < 5; ++c)
            m_fileView->SetItemText(row, c, f.columns[static_cast<std::size_t>(c)]);
    }
}

// Leaves at most one row highlighted: the others are cleared first, and only where one of the two
// state bits is set, so unaffected rows are not touched. A row of -1, or one past the end, just
// clears the list.
void RecordingLists::Highlight(CSkinListCtrl* list, int row)
{
    if (!list)
        return;
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (r != row && list->GetItemState(r, kHighlight))
            list->SetItemState(r, 0, kHighlight);
    if (row >= 0 && row < list->GetItemCount())
        list->SetItemState(row, kHighlight, kHighlight);
}

// With no recordings it answers false and changes no highlight. A negative date or hour, which
// BuildLists takes as matching everything, leaves that list without a highlight; the file list
// starts at its first row.
bool RecordingLists::SelectAfterBuild(int selectedDate, int selectedHour)
{
    if (FileCount() < 1)
        return false;
    Highlight(m_dateView, selectedDate);
    Highlight(m_hourView, selectedHour);
    Highlight(m_fileView, 0);
    m_fileView->EnsureVisible(0);
    return true;
}

void RecordingLists::Clear()
{
    for (CSkinListCtrl* list : {m_dateView, m_hourView, m_fileView})
        if (list)
            list->DeleteAllItems();
}

void RecordingLists::SetEnabled(bool on)
{
    for (CSkinListCtrl* list : {m_dateView, m_hourView, m_fileView})
        if (list)
            list->setEnabled(on);
}

// The counts answer 0 before SetViews, which also lets SelectAfterBuild and TickedNames run then
// without reaching a null view.
int RecordingLists::DateCount() const
{
    return m_dateView ? m_dateView->GetItemCount() : 0;
}
int RecordingLists::HourCount() const
{
    return m_hourView ? m_hourView->GetItemCount() : 0;
}
int RecordingLists::FileCount() const
{
    return m_fileView ? m_fileView->GetItemCount() : 0;
}
QString RecordingLists::DateText(int row) const
{
    return m_dateView->GetItemText(row, 0);
}
QString RecordingLists::HourText(int row) const
{
    return m_hourView->GetItemText(row, 0);
}
QString RecordingLists::FileText(int row, int column) const
{
    return m_fileView->GetItemText(row, column);
}

bool RecordingLists::IsTicked(int row) const
{
    return m_fileView->GetCheck(row) == 1;
}
void RecordingLists::SetTicked(int row, bool on)
{
    m_fileView->SetCheck(row, on);
}

// Names come in row order from column 3, the hidden one holding the full name, not from the
// minute-second text on display.
QStringList RecordingLists::TickedNames() const
{
    QStringList names;
    for (int row = 0; row < FileCount(); ++row)
        if (IsTicked(row))
            names << FileText(row, 3);
    return names;
}

int RecordingLists::HighlightedDate() const
{
    return m_dateView->GetSelectedRow();
}
int RecordingLists::HighlightedHour() const
{
    return m_hourView->GetSelectedRow();
}
int RecordingLists::HighlightedFile() const
{
    return m_fileView->GetSelectedRow();
}

// A negative row removes the highlight and leaves the scroll position alone.
void RecordingLists::HighlightFile(int row)
{
    Highlight(m_fileView, row);
    if (row >= 0)
        m_fileView->EnsureVisible(row);
}

} // namespace tovra
