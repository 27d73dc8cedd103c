// The skinned list control: its selection colour, header, columns and tick boxes, and its
// own scroll bar driven by the mouse, the wheel and the arrow auto-repeat.
#include "catalogue/skinheaderctrl.h"
#include "catalogue/skinlistctrl.h"
#include "catalogue/verticalscrollbar.h"
#include "res/resources.h"
#include "skin/skintext.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;

namespace
{

// The two colours are compared with single grabbed pixels, so they have to differ from each other.
const QColor kBackground(22, 24, 25);
const QColor kSelection(3, 91, 156);

// Builds the list the way the file list is laid out: tick boxes in column 0, two visible text
// columns and two columns of width 0 that only store text.
struct ListFixture : ::testing::Test {
    QWidget window;
    // The window is the parent and deletes the list.
    CSkinListCtrl* list = new CSkinListCtrl(&window, 1066);

    void SetUp() override
    {
        window.resize(300, 300);
        list->setGeometry(10, 10, 160, 200);
        list->setFont(SkinCellFont("Tahoma", 14));
        list->SetBkColor(kBackground);
        list->SetTextColor(QColor(200, 200, 200));
        list->SetSelectionColour(kSelection);
        list->SetCheckBoxes(true);
        list->SetHeaderDragDrop(true);
        list->InsertColumn(0, "", 20);
        list->InsertColumn(1, "분/초", 70);
        list->InsertColumn(2, "녹화타입", 70);
        list->InsertColumn(3, "", 0);
        list->InsertColumn(4, "", 0);
        // Set after all five columns exist. The tick column is inserted first but displayed third,
        // so a column number and its place on screen differ in these tests.
        list->SetColumnOrderArray({1, 2, 0, 3, 4});
        list->SetupSkin(0, 16);
        window.show();
        // The tests send mouse events and grab pixels, so they wait until the window is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Replaces all rows; row i shows "i:00" with two digits and carries the hidden name "name"
    // plus i.
    void Fill(int rows)
    {
        list->DeleteAllItems();
        for (int i = 0; i < rows; ++i) {
            list->InsertItem(i, "");
            list->SetItemText(i, 1, QString("%1:00").arg(i, 2, 10, QChar('0')));
            list->SetItemText(i, 2, "상시");
            list->SetItemText(i, 3, QString("name%1").arg(i));
        }
        // Item views put off their layout work. Running the pending events first gives the scroll
        // range its new size before the thumb is placed from it.
        QApplication::processEvents();
        list->UpdateThumb();
    }
    CVerticalScrollbar* Bar() const { return list->ScrollBar(); }
    // Five pixels in from the left and up from the bottom, which is inside the down arrow of a bar
    // 11 pixels wide.
    QPoint DownArrow() const { return {5, Bar()->height() - 5}; }
};

TEST_F(ListFixture, ColumnsInDisplayOrderWithHiddenNameColumns)
{
    EXPECT_EQ(list->GetColumnOrderArray(), (QList<int>{1, 2, 0, 3, 4}));
    // A width of 0 hides these columns, yet their text can still be read back, as "name1" shows
    // below.
    EXPECT_EQ(list->Header()->sectionSize(3), 0);
    EXPECT_EQ(list->Header()->sectionSize(4), 0);
    EXPECT_EQ(list->Header()->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(list->Header()->height(), 20);
    Fill(2);
    EXPECT_EQ(list->GetItemText(1, 3), "name1");
    // Only rows 0 and 1 exist, so a row out of range answers with empty text.
    EXPECT_EQ(list->GetItemText(7, 3), "");
}

TEST_F(ListFixture, SelectedRowShowsTheSelectionColourWithoutFocus)
{
    Fill(5);
    list->SetItemState(0, CSkinListCtrl::LVIS_SELECTED | CSkinListCtrl::LVIS_DROPHILITED,
                       CSkinListCtrl::LVIS_SELECTED | CSkinListCtrl::LVIS_DROPHILITED);
    ASSERT_FALSE(list->hasFocus());
    const QImage shot = list->viewport()->grab().toImage();
    const int h = list->RowHeight();
    // The first sample lies halfway down row 0, the next one row lower in an unselected row. The
    // pixels are compared with the plain colours, so a dimmer selection on a list without focus
    // would fail here.
    EXPECT_EQ(QColor(shot.pixel(3, h / 2)), kSelection);
    EXPECT_EQ(QColor(shot.pixel(3, h + h / 2)), kBackground);
    EXPECT_EQ(QColor(shot.pixel(3, shot.height() - 2)), kBackground); // below the rows
    EXPECT_EQ(list->GetItemState(0, CSkinListCtrl::LVIS_SELECTED), CSkinListCtrl::LVIS_SELECTED);
}

TEST_F(ListFixture, HeaderIsBlackWithGreyTitles)
{
    const QImage header = list->Header()->Render();
    EXPECT_EQ(QColor(header.pixel(1, 1)), QColor(Qt::black));
    bool grey = false;
    // The 70 columns of pixels searched are the width of the first displayed column, whose title
    // must contain at least one pixel brighter than 150.
    for (int x = 0; x < 70 && !grey; ++x)
        for (int y = 0; y < header.height(); ++y)
            grey = grey || qGray(header.pixel(x, y)) > 150;
    EXPECT_TRUE(grey);
}

TEST_F(ListFixture, TickBoxToggledByClickAndReadBack)
{
    Fill(3);
    // visualRect takes the display order into account, so the click lands in the tick column
    // although it is drawn third.
    const QRect cell = list->visualRect(list->Model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(list->GetCheck(1), 1);
    EXPECT_EQ(list->GetCheck(0), 0);
    list->SetCheck(1, false);
    EXPECT_EQ(list->GetCheck(1), 0);
}

TEST_F(ListFixture, ClickBelowTheLastRowReportsNoRow)
{
    Fill(2);
    QSignalSpy clicks(list, &CSkinListCtrl::RowClicked);
    // The two rows end well above y 150. The click is still signalled, with -1 as its row, so a
    // receiver must check the number before using it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(30, 150));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), -1);
}

TEST_F(ListFixture, ScrollBarSitsBesideTheListBelowTheHeader)
{
    // The list starts at 10,10 and measures 160 by 200. The bar therefore starts at x 10 + 160 =
    // 170 and, below the header of 20, at y 30, which leaves 180 of height.
    EXPECT_EQ(Bar()->geometry(), QRect(170, 30, 11, 180));
    list->PlaceScrollBar(false);
    EXPECT_FALSE(Bar()->isVisible());
}

TEST_F(ListFixture, NoThumbWhenAllRowsFit)
{
    const QImage track = SkinImage(339), thumb = SkinImage(342);
    Fill(3);
    EXPECT_EQ(list->GetScrollLimit(), 0);
    // With nothing to scroll, the place where the thumb would start shows the bare track.
    EXPECT_EQ(Bar()->Render().pixel(5, 19), track.pixel(5, 0));
    Fill(60);
    EXPECT_GT(list->GetScrollLimit(), 0);
    // At scroll position 0 the thumb starts 11 pixels down the bar, so pixel 19 of the bar is row
    // 8 of the thumb picture.
    EXPECT_EQ(Bar()->Render().pixel(5, 19), thumb.pixel(5, 8));
}

TEST_F(ListFixture, ShortClickOnTheDownArrowScrollsOneRow)
{
    Fill(60);
    QTest::mousePress(Bar(), Qt::LeftButton, {}, DownArrow());
    // The press alone only starts the delay. The single row is scrolled on release, which also
    // stops the timer before repeating begins.
    EXPECT_TRUE(Bar()->DelayTimerActive());
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(list->GetScrollPos(), 1);
    EXPECT_FALSE(Bar()->DelayTimerActive());
    EXPECT_FALSE(Bar()->RepeatTimerActive());
}

TEST_F(ListFixture, HeldArrowRepeatsAfterTheDelay)
{
    Fill(60);
    QTest::mousePress(Bar(), Qt::LeftButton, {}, DownArrow());
    QTest::qWait(120); // inside the first delay nothing moves
    EXPECT_EQ(list->GetScrollPos(), 0);
    // Polls for up to five seconds and goes on as soon as three rows have been scrolled, so the
    // test does not depend on the exact repeat rate.
    QTRY_VERIFY_WITH_TIMEOUT(list->GetScrollPos() >= 3, 5000);
    EXPECT_TRUE(Bar()->RepeatTimerActive());
    // Taken just before the release, so the step added by the release can be told from the
    // repeated ones.
    const int held = list->GetScrollPos();
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, DownArrow());
    EXPECT_GE(list->GetScrollPos(), held + 1); // one more on release over the arrow
    const int released = list->GetScrollPos();
    // Waits again to show that no repeat is still running after the release.
    QTest::qWait(120);
    EXPECT_EQ(list->GetScrollPos(), released);
}

TEST_F(ListFixture, TrackClicksPageUpAndDown)
{
    Fill(60);
    const int page = list->verticalScrollBar()->pageStep();
    // A page of one row could not be told from an arrow click.
    ASSERT_GT(page, 1);
    QTest::mouseClick(Bar(), Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_EQ(list->GetScrollPos(), page);
    // After one page down the thumb has moved away from the top, so y 14 now lies on the track
    // between the up arrow and the thumb.
    QTest::mouseClick(Bar(), Qt::LeftButton, {}, QPoint(5, 14));
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListFixture, DraggingTheThumbToTheBottomReachesTheLastRow)
{
    Fill(60);
    const int top = Bar()->ThumbTop();
    // The thumb is gripped 5 pixels below its top, so the drag targets below include the same 5
    // pixels.
    QTest::mousePress(Bar(), Qt::LeftButton, {}, QPoint(5, top + 5));
    // The bar is 180 high; less the lower arrow of 11 and the thumb of 17, the lowest thumb top is
    // 152, and the grip puts the pointer at 157.
    QTest::mouseMove(Bar(), QPoint(5, Bar()->height() - 11 - 17 + 5));
    EXPECT_EQ(list->GetScrollPos(), list->GetScrollLimit());
    QTest::mouseMove(Bar(), QPoint(5, (Bar()->height()) / 2));
    const int middle = list->GetScrollPos();
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, list->GetScrollLimit());
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, QPoint(5, Bar()->height() / 2));
    EXPECT_FALSE(Bar()->Dragging());
}

TEST_F(ListFixture, OneWheelNotchAddsOneRowToThePlatformStep)
{
    Fill(60);
    // A vertical angle of -120 is one notch towards the user.
    QWheelEvent wheel(QPointF(30, 60), list->viewport()->mapToGlobal(QPointF(30, 60)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    // The list adds a row of its own to the platform's setting, so with the usual three lines a
    // notch moves four rows.
    EXPECT_EQ(list->GetScrollPos(), 1 + QApplication::wheelScrollLines());
}

TEST_F(ListFixture, KeysChangeNothing)
{
    Fill(60);
    list->SetItemState(0, CSkinListCtrl::LVIS_SELECTED, CSkinListCtrl::LVIS_SELECTED);
    // The keys need the focus to reach the list; otherwise nothing would change whatever the list
    // did with them.
    list->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up})
        QTest::keyClick(list, key);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListFixture, EnsureVisibleScrollsTheRowIntoView)
{
    Fill(60);
    list->EnsureVisible(40);
    const QRect row = list->visualRect(list->Model()->index(40, 1));
    EXPECT_TRUE(list->viewport()->rect().contains(row));
    // Emptied while scrolled down, so the scroll range has to shrink back to 0 along with the
    // rows.
    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetScrollLimit(), 0);
}

} // namespace
