// The message box, the version window, the key table, the loading indicator, the photo
// display and the magnifier.
#include "res/resources.h"
#include "skin/dlgdisplay.h"
#include "skin/information.h"
#include "skin/keytable.h"
#include "skin/loadingdlg.h"
#include "skin/notifydlg.h"
#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"
#include "skin/zoomdlg.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace tovra;

namespace
{

// Runs `act` on the modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> act)
{
    // The zero timer fires only once an event loop runs, which is the modal dialog's own loop. So
    // this has to be called before the call that blocks. The action is captured by value because
    // it runs after this function has returned.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            act(modal);
    });
}

TEST(NotifyDlg, KeysAndButtonsAnswer)
{
    struct Case {
        const char* what;
        // 1 asks for a Cancel button beside OK, 0 for OK alone; result is 1 for OK and 2 for
        // Cancel.
        int withCancel;
        std::function<void(QWidget*)> act;
        int result;
    };
    const Case cases[] = {
        {"Enter is OK", 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, 1},
        {"keypad Enter is OK", 0, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter); }, 1},
        {"Escape is Cancel", 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 2},
        {"Escape in a one-button box is still Cancel", 0,
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 2},
        {"OK button", 1,
         [](QWidget* w) {
             // The buttons are found by object name, and (75, 16) is the middle of a 150x32
             // button.
             QTest::mouseClick(w->findChild<QWidget*>("1135"), Qt::LeftButton, {}, {75, 16});
         },
         1},
        {"Cancel button", 1,
         [](QWidget* w) {
             QTest::mouseClick(w->findChild<QWidget*>("1136"), Qt::LeftButton, {}, {75, 16});
         },
         2},
    };
    for (const auto& c : cases) {
        // Queued first, because ShowNotify does not return until the dialog is answered.
        WhenModal(c.act);
        EXPECT_EQ(ShowNotify(nullptr, "제목", "내용", c.withCancel, 0), c.result) << c.what;
    }
}

TEST(NotifyDlg, CloseRequestsAreSwallowed)
{
    NotifyDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    // close() returns false when the widget refuses the close event. The Alt+F4 below is sent as a
    // plain key press, so it tests the key handling and not a window manager's close request.
    EXPECT_FALSE(dialog.close());
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 2);
}

TEST(NotifyDlg, OneAndTwoButtonLayouts)
{
    NotifyDlg one;
    one.SetWithCancel(0);
    one.OnInitDialog();
    EXPECT_EQ(one.size(), QSize(400, 200));
    // A single button is centred: (400 - 150) / 2 = 125. With two, 40 + 150 + a gap of 20 puts
    // Cancel at 210, which leaves 40 on the right as well.
    EXPECT_EQ(one.OkButton()->geometry(), QRect(125, 156, 150, 32));
    // isHidden() is asked because the dialog is never shown: isVisible() would be false for a
    // button that is meant to appear, too.
    EXPECT_TRUE(one.CancelButton()->isHidden());

    NotifyDlg two;
    two.SetWithCancel(1);
    two.OnInitDialog();
    EXPECT_EQ(two.OkButton()->geometry(), QRect(40, 156, 150, 32));
    EXPECT_EQ(two.CancelButton()->geometry(), QRect(210, 156, 150, 32));
    EXPECT_FALSE(two.CancelButton()->isHidden());
}

TEST(NotifyDlg, BackgroundIsCachedAndHandedToTheLabels)
{
    NotifyDlg dialog;
    dialog.SetTitle("알림");
    dialog.SetMessage("메시지");
    dialog.AddMessageFormat(37);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.MessageLabel()->TextFormat(), 37 | DT_VCENTER);
    EXPECT_EQ(dialog.TitleLabel()->TextFormat(), 36);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Each grab paints the dialog again; a build count of 1 after both shows that the background
    // was reused.
    dialog.grab();
    dialog.grab();
    EXPECT_EQ(dialog.Background().BuildCount(), 1);
    const QImage background = SkinImage(374);
    ASSERT_FALSE(dialog.TitleLabel()->Background().isNull());
    // Each label holds the piece of the dialog's background that lies under it. The title starts
    // at (10, 10), so its pixel (0, 0) is the picture's (10, 10); the message starts at (30, 60),
    // so its (5, 5) is (35, 65).
    EXPECT_EQ(dialog.TitleLabel()->Background().pixel(0, 0), background.pixel(10, 10));
    EXPECT_EQ(dialog.MessageLabel()->Background().pixel(5, 5), background.pixel(35, 65));
}

TEST(CInformation, LabelsAndFirmware)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("menu.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The version text starts at byte 100. The length 13 is given because the ten characters are
    // followed by three zero bytes, at which a plain C string would end; the label must show the
    // text without them.
    file.write(QByteArray(100, ' ') + QByteArray("KX40_V2.10\0\0\0", 13));
    file.close();

    CInformation info;
    info.SetDeviceFolder(dir.path() + "/");
    info.OnInitDialog();
    EXPECT_EQ(info.size(), QSize(400, 300));
    EXPECT_EQ(info.OkButton()->geometry(), QRect(125, 256, 150, 32));
    EXPECT_EQ(info.Label(1139)->text(), "Tovra 정보");
    EXPECT_EQ(info.Label(1145)->text(), "3. 호환 가능한 단말기 모델명");
    EXPECT_EQ(info.Label(1141)->text(), "KX40_V2.10");
    EXPECT_EQ(info.Label(1141)->geometry(), QRect(45, 145, 250, 38));
    EXPECT_EQ(info.Label(1142)->text(), "- KX20, KX40, KX60, TR2, ORBIT7");
    EXPECT_EQ(info.Label(1139)->TextFormat(), 36);
}

TEST(CInformation, EnterAndEscCloseIt)
{
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        CInformation info;
        // No device folder is set here, so the window must also start and close without one.
        info.OnInitDialog();
        // open() makes the dialog modal but returns at once, so the key can be sent from here
        // without WhenModal.
        info.open();
        ASSERT_TRUE(info.isVisible());
        QTest::keyClick(&info, Qt::Key(key));
        EXPECT_FALSE(info.isVisible()) << key;
    }
}

TEST(KeyTable, EveryKeyFitsItsRowAndTheButtonCloses)
{
    KeyTable table;
    EXPECT_EQ(table.size(), QSize(400, 300));
    EXPECT_EQ(table.windowTitle(), "키 목록"); // its name for task bars and screen readers
    EXPECT_EQ(table.OkButton()->geometry(), QRect(125, 256, 150, 32));
    const std::vector<KeyTableRow> rows = KeyTableRows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.front().keys, "F1, ?");
    // No text is cut at its column's edge.
    QFont font(QStringLiteral("Arial"));
    // A size in pixels keeps the measured widths independent of the screen's resolution setting.
    font.setPixelSize(13);
    for (const KeyTableRow& row : rows) {
        font.setBold(true);
        // Keys are measured in bold, for a column from x 22 to 118 less 4 pixels of space: 92
        // pixels. The explanations get 400 - 118 - 12 = 270 in normal weight.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(row.keys), 118 - 22 - 4)
            << row.keys.toStdString();
        font.setBold(false);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(row.what), 400 - 118 - 12)
            << row.what.toStdString();
    }
    // Dark writing in every row's band of the painted window (rows 15 pixels apart from 39).
    const QImage image = table.grab().toImage();
    // Row 0 covers y 39 to 53 and row 12, the last, y 219 to 233.
    for (int i = 0; i < int(rows.size()); ++i) {
        int dark = 0;
        for (int y = 39 + i * 15; y < 39 + (i + 1) * 15; ++y)
            for (int x = 22; x < 390; ++x)
                dark += qGray(image.pixel(x, y)) < 60;
        EXPECT_GT(dark, 10) << "row " << i;
    }
    table.show();
    QTest::mouseClick(table.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(table.isVisible());
}

TEST(CLoadingDlg, StartsAtFrameOneAndStops)
{
    CLoadingDlg loading;
    // A long period keeps frame 1 up while the picture is taken and compared.
    loading.SetFramePeriod(1000);
    loading.ShowAt(QRect());
    EXPECT_TRUE(loading.Running());
    // The shown frame follows the animation thread through queued paints, so it is waited for
    // rather than read once.
    QTRY_COMPARE(loading.ShownFrame(), 1);
    const QImage shot = loading.grab().toImage();
    EXPECT_EQ(shot.pixel(50, 12), SkinImage(383).pixel(50, 12));

    loading.RunAnimation(1); // already running: no second thread
    EXPECT_EQ(loading.ThreadsStarted(), 1);

    loading.HideLoading();
    EXPECT_FALSE(loading.Running());
    EXPECT_EQ(loading.Frame(), 0);
    EXPECT_FALSE(loading.isVisible());

    loading.ShowAt(QRect());
    // Hiding ended the first thread, so showing again starts a second one, and the animation
    // begins at frame 1 again.
    EXPECT_EQ(loading.ThreadsStarted(), 2);
    QTRY_COMPARE(loading.ShownFrame(), 1);
    loading.HideLoading();
}

TEST(CLoadingDlg, FramesWrapAfterTwelve)
{
    CLoadingDlg loading;
    loading.SetFramePeriod(2);
    loading.ShowAt(QRect());
    int highest = -1;
    bool wrapped = false;
    int previous = -1;
    for (int i = 0; i < 400 && !wrapped; ++i) {
        QTest::qWait(2);
        const int shown = loading.ShownFrame();
        highest = std::max(highest, shown);
        // Sampling can miss frames, so any fall from frame 8 or later counts as the wrap: 10
        // followed by 1 will do. A value of -1 is no frame and does not count.
        if (previous >= 8 && shown >= 0 && shown < previous)
            wrapped = true;
        previous = shown;
    }
    loading.HideLoading();
    EXPECT_TRUE(wrapped);
    EXPECT_LE(highest, 11);
}

TEST(CLoadingDlg, DestroyedWhileRunning)
{
    auto* loading = new CLoadingDlg;
    loading->SetFramePeriod(5);
    loading->ShowAt(QRect());
    QTest::qWait(20);
    delete loading; // stops and joins its thread; queued paints are dropped
    // Runs the event loop once more, so that a paint still queued for the deleted widget would
    // show up as a crash here.
    QTest::qWait(20);
}

TEST(DlgDisplay, StretchesAPhotoOnly)
{
    QImage photo(2, 2, QImage::Format_RGB32);
    photo.setPixel(0, 0, qRgb(255, 0, 0));
    photo.setPixel(1, 0, qRgb(0, 255, 0));
    photo.setPixel(0, 1, qRgb(0, 0, 255));
    photo.setPixel(1, 1, qRgb(255, 255, 255));
    DlgDisplay display;
    display.resize(100, 80);
    display.SetPicture(photo);
    display.SetContentKind(DlgDisplay::kPhoto);
    // Each photo pixel becomes a 50x40 block; the points checked lie well inside their blocks,
    // away from the edges where scaling could blend colours.
    const QImage shot = display.grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(90, 10), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(90, 70), qRgb(255, 255, 255));
}

TEST(CZoomDlg, MagnifiesAroundThePointerAndHidesItself)
{
    QPixmap screen(400, 300);
    {
        QImage image(400, 300, QImage::Format_RGB32);
        // Each pixel's red and green give its own position modulo 200, so a colour in the
        // magnifier tells which screen pixel it came from.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                image.setPixel(x, y, qRgb(x % 200, y % 200, 10));
        screen = QPixmap::fromImage(image);
    }
    CZoomDlg zoom;
    EXPECT_EQ(zoom.windowTitle(), "Zoom 2x");
    zoom.resize(100, 60);
    QPoint pointer(0, 0);
    // The three functions stand in for the screen, the pointer and the magnifier's own place on
    // the screen.
    zoom.SetScreenSource([&] { return screen; }, [&] { return pointer; },
                         [] { return QRect(300, 200, 100, 60); });
    zoom.RefreshZoom();
    // Top left corner: the source starts at the screen's origin, each pixel doubled.
    EXPECT_EQ(zoom.Picture().pixel(0, 0), qRgb(0, 0, 10));
    // At twice the size, (21, 11) comes from (10, 5), halves rounded down. Centred on the pointer
    // the source would start at (-25, -15), so it is held at the screen's edge.
    EXPECT_EQ(zoom.Picture().pixel(21, 11), qRgb(10, 5, 10));

    pointer = QPoint(350, 230); // over the magnifier itself
    zoom.RefreshZoom();
    // The source pixel is (350, 230), whose colour would be (150, 30, 10). Even grey shows that
    // the magnifier's own area is blanked and not magnified.
    EXPECT_EQ(zoom.Picture().pixel(50, 30), qRgb(150, 150, 150));
}

} // namespace

// Every row of the key table is drawn on the light ground: nothing of a row's text reaches
// the button bar, whose band begins at y 246, above the button.
TEST(KeyTable, TheLastRowClearsTheButtonBar)
{
    KeyTable table;
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QImage shot = table.grab().toImage();
    int ink = 0;
    // Stops at y 256, where the button begins, so that the button's own lettering is not counted.
    for (int y = 246; y < 256; ++y)
        for (int x = 10; x < 390; ++x)
            ink += qGray(shot.pixel(x, y)) < 60;
    EXPECT_EQ(ink, 0) << "text pixels over the button bar";
    int rowInk = 0; // the last row shows at all
    // Guards the check above, which an empty table would pass as well. Starting at x 118 counts
    // only the explanation column.
    for (int y = 226; y < 246; ++y)
        for (int x = 118; x < 390; ++x)
            rowInk += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(rowInk, 20);
}
