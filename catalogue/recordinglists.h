// The three recording lists of the main window: dates (1067), hours (1068) and files (1066).
// They show the row sets of a build, highlight the selected date, hour and file rows, carry
// the file rows' tick boxes and report clicks and double-clicks. UI thread only.
#pragma once

#include "catalogue/recordingcatalogue.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStandardItemModel>

class QTreeView;
class QModelIndex;

namespace tovra
{

inline constexpr int IDC_FILE_LIST = 1066;
inline constexpr int IDC_DATE_LIST = 1067;
inline constexpr int IDC_HOUR_LIST = 1068;

struct ListLook {
    QColor background{22, 24, 25};
    QColor text{200, 200, 200};
    QColor selection{3, 91, 156};
    static QFont Font(); // Tahoma, 14 pixels high, normal weight
};

class RecordingLists : public QObject
{
    Q_OBJECT
public:
    explicit RecordingLists(QObject* parent = nullptr);

    // Takes the three views (the main window owns them) and gives them their models,
    // columns, look and signals.
    void SetViews(QTreeView* dateList, QTreeView* hourList, QTreeView* fileList);

    // Shows a build's rows; every earlier row and tick is gone.
    void Fill(const ListRows& rows);
    // After a build with at least one catalogue entry: when the file list has rows,
    // highlights the selected date and hour rows and file row 0, and scrolls it into view.
    // Answers whether it did.
    bool SelectAfterBuild(int selectedDate, int selectedHour);
    // Deletes every row of the three lists.
    void Clear();
    void SetEnabled(bool on);

    int DateCount() const { return m_dates.rowCount(); }
    int HourCount() const { return m_hours.rowCount(); }
    int FileCount() const { return m_files.rowCount(); }
    QString DateText(int row) const;
    QString HourText(int row) const;
    // Column 0..4 of a file row; empty outside the list.
    QString FileText(int row, int column) const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool on);
    // Column 3 of every ticked file row, from the first row to the last.
    QStringList TickedNames() const;
    // The highlighted rows (-1 when none).
    int HighlightedDate() const;
    int HighlightedHour() const;
    int HighlightedFile() const;
    // Marks a file row as the current one (the one that plays).
    void HighlightFile(int row);

    QStandardItemModel& dateModel() { return m_dates; }
    QStandardItemModel& hourModel() { return m_hours; }
    QStandardItemModel& fileModel() { return m_files; }

Q_SIGNALS:
    void dateClicked(int row);
    void hourClicked(int row);
    void fileDoubleClicked(int row);

private:
    void SetupView(QTreeView* view, QStandardItemModel* model);
    static int Highlighted(const QTreeView* view);
    static void Highlight(QTreeView* view, int row);

    QStandardItemModel m_dates;
    QStandardItemModel m_hours;
    QStandardItemModel m_files;
    QTreeView* m_dateView = nullptr;
    QTreeView* m_hourView = nullptr;
    QTreeView* m_fileView = nullptr;
};

} // namespace tovra
