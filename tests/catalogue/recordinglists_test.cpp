/*
 * Places three list controls in one window, hands them to RecordingLists and checks what it makes
 * of them. The tests fill all three lists from one ListRows value, then select, tick or click, and
 * read the outcome back through RecordingLists, the views or its signals. SetViews has to come
 * before the other calls on the lists, so the fixture does it for every test.
 */
#include "catalogue/recordinglists.h"
#include "catalogue/skinlistctrl.h"

#include <QStandardItemModel>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

// The cells follow the file list's column order: blank tick cell, minute and second, label, file
// name, label again. The last two columns are hidden but can still be read, as FileText(0, 3)
// does.
FileRow Row(const char* ms, const char* label, const char* name)
{
    return {{QString(), ms, QString::fromUtf8(label), name, QString::fromUtf8(label)}};
}

// Thirty file rows are more than a view 246 pixels high can show, so the file list has something
// to scroll. The row number becomes the minute in the name: row 5 is 20161231_150500_N.avi. The
// visible time is "00:00" in every row, so rows are told apart by name.
ListRows SampleRows()
{
    ListRows rows;
    rows.dates = {"2016-12-31", "2017-01-01", "2017-01-02"};
    rows.hours = {"09", "15"};
    for (int i = 0; i < 30; ++i) {
        const QByteArray name =
            QString("20161231_15%1%2_N.avi").arg(i, 2, 10, QChar('0')).arg("00").toUtf8();
        rows.files.push_back(Row("00:00", "상시", name.constData()));
    }
    return rows;
}

class Lists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widths 73 and 39 of the date and hour views are also the widths expected of their
        // single columns.
        date.setGeometry(0, 0, 73, 246);
        hour.setGeometry(80, 0, 39, 246);
        file.setGeometry(130, 0, 160, 246);
        lists.SetViews(&date, &hour, &file);
        window.resize(300, 260);
        window.show();
    }
    // The window owns the three controls and deletes them as its children. The member lists is
    // declared last and so is destroyed first, while the views it was given still exist.
    QWidget window;
    CSkinListCtrl& date = *new CSkinListCtrl(&window, 1067);
    CSkinListCtrl& hour = *new CSkinListCtrl(&window, 1068);
    CSkinListCtrl& file = *new CSkinListCtrl(&window, 1066);
    RecordingLists lists;
};

TEST_F(Lists, ColumnsTitlesWidthsAndDisplayOrder)
{
    EXPECT_EQ(date.Model()->headerData(0, Qt::Horizontal).toString(), "날짜");
    EXPECT_EQ(hour.Model()->headerData(0, Qt::Horizontal).toString(), "시");
    EXPECT_EQ(date.columnWidth(0), 73);
    EXPECT_EQ(hour.columnWidth(0), 39);
    const QStringList titles = {"", "분/초", "녹화타입", "", ""};
    // The three visible columns add up to 160, the width of the file view.
    const int widths[] = {20, 70, 70};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(file.Model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(file.columnWidth(c), widths[c]);
    EXPECT_TRUE(file.isColumnHidden(3));
    EXPECT_TRUE(file.isColumnHidden(4));
    // Shown as minute-second, kind, tick box, then the hidden name and label.
    const int order[] = {1, 2, 0, 3, 4};
    for (int visual = 0; visual < 5; ++visual)
        EXPECT_EQ(file.header()->logicalIndex(visual), order[visual]);
}

TEST_F(Lists, FillSelectAndScrollAfterABuild)
{
    lists.Fill(SampleRows());
    // Scrolled to the bottom first, so that a scroll value of 0 afterwards can only come from
    // SelectAfterBuild.
    file.verticalScrollBar()->setValue(file.verticalScrollBar()->maximum());
    // The arguments are the date row and the hour row; the file row is not passed and becomes row
    // 0.
    ASSERT_TRUE(lists.SelectAfterBuild(2, 1));
    EXPECT_EQ(lists.HighlightedDate(), 2);
    EXPECT_EQ(lists.HighlightedHour(), 1);
    EXPECT_EQ(lists.HighlightedFile(), 0);
    EXPECT_EQ(file.verticalScrollBar()->value(), 0); // file row 0 is in view
    EXPECT_EQ(lists.FileText(0, 3), "20161231_150000_N.avi");
}

TEST_F(Lists, NoFileRowsSelectsNothing)
{
    ListRows rows;
    rows.dates = {"2016-12-31"};
    lists.Fill(rows);
    // With no file rows the call answers false and leaves even the existing date row without a
    // highlight.
    EXPECT_FALSE(lists.SelectAfterBuild(0, 0));
    EXPECT_EQ(lists.HighlightedDate(), -1);
}

TEST_F(Lists, TicksAreReadTopDownAndDoNotSurviveARefill)
{
    lists.Fill(SampleRows());
    // Ticked in the order 5, 2 but expected back as 2, 5, so the names come in row order and not
    // in the order of ticking.
    lists.SetTicked(5, true);
    lists.SetTicked(2, true);
    EXPECT_EQ(lists.TickedNames(), (QStringList{"20161231_150200_N.avi", "20161231_150500_N.avi"}));
    lists.Fill(SampleRows());
    EXPECT_TRUE(lists.TickedNames().isEmpty());
}

TEST_F(Lists, ClicksOnRowsAreReportedAndClicksBelowTheRowsAreNot)
{
    lists.Fill(SampleRows());
    QSignalSpy dates(&lists, &RecordingLists::dateClicked);
    QSignalSpy files(&lists, &RecordingLists::fileDoubleClicked);
    const QRect second = date.visualRect(date.Model()->index(1, 0));
    QTest::mouseClick(date.viewport(), Qt::LeftButton, {}, second.center());
    // Inside the view but below its three rows, so the count of one belongs to the first click.
    QTest::mouseClick(date.viewport(), Qt::LeftButton, {}, QPoint(10, 230)); // empty area
    ASSERT_EQ(dates.count(), 1);
    EXPECT_EQ(dates[0][0].toInt(), 1);
    const QRect third = file.visualRect(file.Model()->index(3, 1));
    QTest::mouseClick(file.viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(file.viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_GE(files.count(), 1);
    // Only the last report is checked, because the number of reports for a click followed by a
    // double click is left open. Row 3 is the row under the pointer.
    EXPECT_EQ(files.last()[0].toInt(), 3);
}

TEST_F(Lists, ClearEmptiesAllThree)
{
    lists.Fill(SampleRows());
    lists.Clear();
    // Counts cannot be negative, so a sum of 0 means that each list is empty.
    EXPECT_EQ(lists.DateCount() + lists.HourCount() + lists.FileCount(), 0);
}

} // namespace
} // namespace tovra
