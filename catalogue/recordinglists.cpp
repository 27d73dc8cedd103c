#include "catalogue/recordinglists.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace tovra
{
namespace
{

struct Column {
    const char* title;
    int width;
};

const Column kDateColumns[] = {{"날짜", 73}};
const Column kHourColumns[] = {{"시", 39}};
const Column kFileColumns[] = {{"", 20}, {"분/초", 70}, {"녹화타입", 70}, {"", 0}, {"", 0}};

template <std::size_t N>
void SetColumns(QStandardItemModel& model, const Column (&columns)[N])
{
    model.setColumnCount(static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        model.setHeaderData(static_cast<int>(i), Qt::Horizontal,
                            QString::fromUtf8(columns[i].title));
        model.setHeaderData(static_cast<int>(i), Qt::Horizontal, Qt::AlignCenter,
                            Qt::TextAlignmentRole);
    }
}

template <std::size_t N>
void SetWidths(QTreeView* view, const Column (&columns)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        view->setColumnWidth(static_cast<int>(i), columns[i].width);
}

QStandardItem* Cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

} // namespace

QFont ListLook::Font()
{
    QFont font;
    font.setFamilies({"Tahoma", "Liberation Sans", "NanumGothic"});
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

RecordingLists::RecordingLists(QObject* parent) : QObject(parent)
{
    SetColumns(m_dates, kDateColumns);
    SetColumns(m_hours, kHourColumns);
    SetColumns(m_files, kFileColumns);
}

void RecordingLists::SetupView(QTreeView* view, QStandardItemModel* model)
{
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextElideMode(Qt::ElideNone);
    view->header()->setMinimumSectionSize(0);
    view->header()->setSectionResizeMode(QHeaderView::Fixed);
    view->header()->setStretchLastSection(false);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->setFont(ListLook::Font());
    const ListLook look;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, look.background);
    palette.setColor(QPalette::Window, look.background);
    palette.setColor(QPalette::Text, look.text);
    palette.setColor(QPalette::Highlight, look.selection);
    palette.setColor(QPalette::HighlightedText, look.text);
    view->setPalette(palette);
}

void RecordingLists::SetViews(QTreeView* dateList, QTreeView* hourList, QTreeView* fileList)
{
    m_dateView = dateList;
    m_hourView = hourList;
    m_fileView = fileList;
    SetupView(dateList, &m_dates);
    SetupView(hourList, &m_hours);
    SetupView(fileList, &m_files);
    SetWidths(dateList, kDateColumns);
    SetWidths(hourList, kHourColumns);
    SetWidths(fileList, kFileColumns);
    fileList->setColumnHidden(3, true);
    fileList->setColumnHidden(4, true);
    // Minute-second first, then the kind, then the tick box; the hidden columns last.
    QHeaderView* header = fileList->header();
    header->moveSection(header->visualIndex(1), 0);
    header->moveSection(header->visualIndex(2), 1);
    header->setSectionsMovable(true);

    connect(dateList, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            Q_EMIT dateClicked(i.row());
    });
    connect(hourList, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            Q_EMIT hourClicked(i.row());
    });
    connect(fileList, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            Q_EMIT fileDoubleClicked(i.row());
    });
}

void RecordingLists::Fill(const ListRows& rows)
{
    m_dates.removeRows(0, m_dates.rowCount());
    m_hours.removeRows(0, m_hours.rowCount());
    m_files.removeRows(0, m_files.rowCount());
    for (const QString& d : rows.dates)
        m_dates.appendRow(Cell(d));
    for (const QString& h : rows.hours)
        m_hours.appendRow(Cell(h));
    for (const FileRow& f : rows.files) {
        QList<QStandardItem*> cells;
        for (const QString& text : f.columns)
            cells.append(Cell(text));
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(Qt::Unchecked);
        m_files.appendRow(cells);
    }
}

void RecordingLists::Highlight(QTreeView* view, int row)
{
    if (!view || !view->selectionModel())
        return;
    const QModelIndex index = view->model()->index(row, 0);
    view->selectionModel()->select(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

int RecordingLists::Highlighted(const QTreeView* view)
{
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool RecordingLists::SelectAfterBuild(int selectedDate, int selectedHour)
{
    if (m_files.rowCount() < 1)
        return false;
    Highlight(m_dateView, selectedDate);
    Highlight(m_hourView, selectedHour);
    Highlight(m_fileView, 0);
    if (m_fileView)
        m_fileView->scrollTo(m_files.index(0, 1), QAbstractItemView::EnsureVisible);
    return true;
}

void RecordingLists::Clear()
{
    m_dates.removeRows(0, m_dates.rowCount());
    m_hours.removeRows(0, m_hours.rowCount());
    m_files.removeRows(0, m_files.rowCount());
}

void RecordingLists::SetEnabled(bool on)
{
    for (QTreeView* v : {m_dateView, m_hourView, m_fileView})
        if (v)
            v->setEnabled(on);
}

QString RecordingLists::DateText(int row) const
{
    return m_dates.index(row, 0).data().toString();
}
QString RecordingLists::HourText(int row) const
{
    return m_hours.index(row, 0).data().toString();
}
QString RecordingLists::FileText(int row, int column) const
{
    return m_files.index(row, column).data().toString();
}

bool RecordingLists::IsTicked(int row) const
{
    const QStandardItem* item = m_files.item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void RecordingLists::SetTicked(int row, bool on)
{
    if (QStandardItem* item = m_files.item(row, 0))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList RecordingLists::TickedNames() const
{
    QStringList names;
    for (int row = 0; row < m_files.rowCount(); ++row)
        if (IsTicked(row))
            names << FileText(row, 3);
    return names;
}

int RecordingLists::HighlightedDate() const
{
    return Highlighted(m_dateView);
}
int RecordingLists::HighlightedHour() const
{
    return Highlighted(m_hourView);
}
int RecordingLists::HighlightedFile() const
{
    return Highlighted(m_fileView);
}
void RecordingLists::HighlightFile(int row)
{
    Highlight(m_fileView, row);
}

} // namespace tovra
