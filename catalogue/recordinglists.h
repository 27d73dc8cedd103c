// The three recording lists of the main window: dates (1067), hours (1068) and files (1066).
// They show the row sets of a build, highlight the selected date, hour and file rows, carry
// the file rows' tick boxes and report clicks and double-clicks. UI thread only.
#pragma once

#include "catalogue/recordingcatalogue.h"

#include <QColor>
#include <QFont>
#include <QObject>

namespace tovra
{

class CSkinListCtrl;

inline constexpr int IDC_FILE_LIST = 1066;
inline constexpr int IDC_DATE_LIST = 1067;
inline constexpr int IDC_HOUR_LIST = 1068;

struct ListLook {
    QColor background{22, 24, 25};
    QColor text{200, 200, 200};
    QColor selection{3, 91, 156};
    static QFont Font(); // Tahoma, rows 14 pixels high, normal weight
};

class RecordingLists : public QObject
{
    Q_OBJECT
public:
    explicit RecordingLists(QObject* parent = nullptr);

    // Takes the three views (the main window owns them) and gives them their models,
    // columns, look and signals.
    void SetViews(CSkinListCtrl* dateList, CSkinListCtrl* hourList, CSkinListCtrl* fileList);

    // Shows a build's rows; every earlier row and tick is gone.
    void Fill(const ListRows& rows);
    // After a build with at least one catalogue entry: when the file list has rows,
    // highlights the selected date and hour rows and file row 0, and scrolls it into view.
    // Answers whether it did.
    bool SelectAfterBuild(int selectedDate, int selectedHour);
    // Deletes every row of the three lists.
    void Clear();
    void SetEnabled(bool on);

    int DateCount() const;
    int HourCount() const;
    int FileCount() const;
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
    // Marks a file row as the current one (the one that plays); -1 clears every file row.
    void HighlightFile(int row);

Q_SIGNALS:
    void dateClicked(int row);
    void hourClicked(int row);
    void fileDoubleClicked(int row);

private:
    static void Highlight(CSkinListCtrl* list, int row);

    CSkinListCtrl* m_dateView = nullptr;
    CSkinListCtrl* m_hourView = nullptr;
    CSkinListCtrl* m_fileView = nullptr;
};

} // namespace tovra
