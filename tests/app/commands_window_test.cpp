// The main window's commands through the real window on the demo card: window modes and
// keys, the exit question, Save and Print, and pulling the card in the middle of playback.
#include "app/dunixdlg.h"
#include "playback/bbmapdlg.h"
#include "playback/mediaplayer.h"
#include "res/resources.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "support/fakesystem.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

// Drives a running main window the way a user would and reads the outcome back through its
// accessors. Window keys go in as posted private messages and buttons are clicked by control id,
// while hooks stand in for the process exit, the folder choosers and the printer. Playback tests
// follow one order: open the card, double-click a row, then WaitOpen before the play state means
// anything. The base fixture supplies the window, the card, the settings folder, and the answer
// given to questions.
class CommandsWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside StartWindow returns only from StartWindow, so the macro is what
        // stops SetUp before dlg is used. The known screen matters because the tests compare
        // against fixed sizes, 1280 x 800 and 1090 x 720.
        ASSERT_NO_FATAL_FAILURE(StartWindow(test::WindowStart::OnKnownScreen()));
        // Exiting only sets a flag here, so the test process lives on to check what happened.
        dlg->setProcessExit([this] { exited = true; });
    }
    // The cast is unchecked, so the id must belong to a button. Qt ignores click() on a disabled
    // button, which then shows up only as an unchanged state.
    void Click(int id) { static_cast<QAbstractButton*>(dlg->control(id))->click(); }

    bool exited = false;
};

TEST_F(CommandsWindow, WindowModesAndTheKeysThatNeverCloseTheWindow)
{
    // The map panel sits where the layout table puts it, and the maximise button shows the
    // picture set of its table entry for the mode.
    const auto laidOut = [&] {
        // The expected rectangle is worked out anew from the current modes on each call, so one
        // check serves every window mode.
        return dlg->mapPanel()->geometry() ==
               MapPanelRect(dlg->gpsPanelMode(), LayoutArea(dlg->windowMode(), QSize(1280, 800)));
    };
    const ControlEntry* maximise = FindControl(IDC_BTN_MAXIMIZE);
    const auto shows = [&](int picture) {
        const QImage* shown =
            static_cast<CSkinButton*>(dlg->control(IDC_BTN_MAXIMIZE))->CurrentPicture();
        // QImage equality compares pixels, so a separate copy of the skin picture still matches;
        // no picture counts as not shown.
        return shown && *shown == SkinImage(picture);
    };
    EXPECT_TRUE(laidOut());
    EXPECT_TRUE(shows(maximise->bitmaps.normal));
    PostPrivateMessage(dlg.get(), WM_KEY_PGDN); // maximised
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 3);
    EXPECT_EQ(dlg->size(), QSize(1280, 800));
    EXPECT_TRUE(laidOut());
    EXPECT_TRUE(shows(maximise->alternate.normal));
    PostPrivateMessage(dlg.get(), WM_KEY_PGDN); // back to normal
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 1);
    EXPECT_TRUE(laidOut());
    EXPECT_TRUE(shows(maximise->bitmaps.normal));
    // Goes 1, 3, 2 before Escape. Entered straight from mode 1, full screen could not show whether
    // Escape returns to normal or to the previous mode.
    PostPrivateMessage(dlg.get(), WM_KEY_PGDN); // maximised again
    QCoreApplication::processEvents();
    PostPrivateMessage(dlg.get(), WM_KEY_PGUP); // full screen
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 2);
    PostPrivateMessage(dlg.get(), WM_KEY_ESC); // back to normal, not to maximised
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 1);
    EXPECT_EQ(dlg->size(), QSize(1090, 720));
    PostPrivateMessage(dlg.get(), WM_KEY_ESC); // nothing in mode 1
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 1);
    // In a plain QDialog, Return and Enter press the default button and Escape rejects, so both
    // the visibility and the exit flag are checked afterwards.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)})
        Key(key);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(exited);
}

TEST_F(CommandsWindow, CancelInTheExitQuestionLeavesTheRecordingPausedAndOkEndsIt)
{
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    // The reply is set before the click because the question is answered while the click runs: 2
    // cancels, 1 confirms.
    answer = 2;
    Click(IDC_BTN_EXIT);
    EXPECT_EQ(notices.last(), "종료|종료 하시겠습니까?");
    EXPECT_EQ(dlg->playState(), -1);
    EXPECT_FALSE(exited);
    answer = 1;
    Click(IDC_BTN_EXIT);
    EXPECT_TRUE(exited);
    EXPECT_TRUE(QFile::exists(settings.filePath("mirror.ini")));
}

TEST_F(CommandsWindow, SaveTicksIntoAFolderAndPrintWritesTheReport)
{
    QTemporaryDir out;
    SaveCommandHooks save;
    save.chooseFolder = [&](QWidget*) { return out.path() + "/"; };
    save.openFolder = [](const QString&) {};
    dlg->setSaveHooks(save);
    dlg->OpenCardFolder(*card);
    dlg->lists().SetTicked(0, true); // 30:00, two channels
    dlg->lists().SetTicked(3, true); // the photo
    Click(IDC_BTN_SAVE);
    // Saving can outlast the click; the ticks clearing is the sign that it finished, so the folder
    // is read only after that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->lists().TickedNames().isEmpty(); }, 60000));
    const QStringList written = QDir(out.path()).entryList(QDir::Files);
    EXPECT_TRUE(written.contains("20161231_153000_N.avi")) << written.join(",").toStdString();
    EXPECT_TRUE(written.contains("20161231_153230_J.jpg"));
    // Decoding the copy catches a truncated or empty file that a name check would pass.
    EXPECT_FALSE(QImage(out.filePath("20161231_153230_J.jpg")).isNull());

    QTemporaryDir reportFolder;
    ReportHooks report;
    report.chooseFolder = [&](QWidget*) { return reportFolder.path() + "/"; };
    report.print = [](const QString&, const QString&) {};
    dlg->setReportHooks(report);
    Click(IDC_BTN_PRINT); // nothing while stopped
    EXPECT_TRUE(dlg->lastReport().report.isEmpty());
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->player().GetPositionMs() > 800; }, 20000));
    Click(IDC_BTN_PRINT);
    EXPECT_EQ(dlg->playState(), -1);
    ASSERT_FALSE(dlg->lastReport().report.isEmpty());
    EXPECT_TRUE(QFile::exists(dlg->lastReport().report));
    EXPECT_FALSE(QImage(dlg->lastReport().pictureA).isNull());
    EXPECT_FALSE(QImage(dlg->lastReport().pictureB).isNull());
}

TEST_F(CommandsWindow, PullingTheCardDuringFullScreenRearMirroredLargePlaybackResetsEverything)
{
    // A known baseline on disk: the mirror click below changes the state to 1 in memory, and the
    // last check shows that this was not written.
    QFile ini(settings.filePath("mirror.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Mirror]\nm_Mirror_state=0\nm_Flip_state=0\n");
    ini.close();
    test::FakeSystem sys;
    sys.AddSystemDisk();
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    // The device number 8:17 ties this mount to partition sdb1.
    sys.Mount("8:17", *card);
    dlg->setSystemTables(sys.Tables());
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0); // two channels with GPS and G-sensor data
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    // Each state is first moved off its default, view 1 to 2, mirror 0 to 1, panel Normal to Large
    // and window 1 to 2, so that the reset can be seen.
    Click(IDC_SWITCH_VIEW);
    EXPECT_EQ(dlg->view(), 2);
    Click(IDC_SWITCH_MIRROR);
    EXPECT_EQ(dlg->orientation().m_Mirror_state, 1);
    Click(IDC_BTN_GPS_LARGE);
    EXPECT_EQ(dlg->gpsPanelMode(), GpsPanelMode::Large);
    PostPrivateMessage(dlg.get(), WM_KEY_PGUP);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg->windowMode(), 2);

    sys.Unmount(*card);
    // Nothing tells the window directly; the emptied list shows it has noticed the unmount.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->lists().FileCount() == 0; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(dlg->playState(), 0);
    EXPECT_EQ(dlg->view(), 1);
    EXPECT_EQ(dlg->gpsPanelMode(), GpsPanelMode::Normal);
    EXPECT_EQ(dlg->orientation().m_Mirror_state, 0);
    EXPECT_EQ(dlg->windowMode(), 1);
    EXPECT_EQ(dlg->size(), QSize(1090, 720));
    EXPECT_EQ(dlg->catalogue().filled, 0);
    EXPECT_FALSE(dlg->control(IDC_BTN_PLAY)->isEnabled());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)); // unchanged until the next exit
    EXPECT_TRUE(ini.readAll().contains("m_Mirror_state=0"));
}

// Without a sound device the volume slider is dead: it says why, and a press on it is no
// drag of the window (a press on the background still is).
TEST_F(CommandsWindow, ADeadVolumeSliderSaysWhyAndDoesNotMoveTheWindow)
{
    QWidget* slider = dlg->control(IDC_SLIDER_VOLUME);
    if (slider->isEnabled())
        GTEST_SKIP() << "this machine has a sound device";
    EXPECT_EQ(slider->toolTip(), "소리 장치가 없어 음량을 바꿀 수 없습니다.");
    EXPECT_FALSE(dlg->PressMovesWindow(slider->geometry().center()));
    QPoint background;
    // Probes a 7-pixel grid for the first point no child covers. QPoint(0, 0) counts as null, so a
    // hit in the very corner does not end the search.
    for (int y = 0; y < dlg->height() && background.isNull(); y += 7)
        for (int x = 0; x < dlg->width() && background.isNull(); x += 7)
            if (!dlg->childAt(x, y))
                background = QPoint(x, y);
    ASSERT_FALSE(background.isNull());
    EXPECT_TRUE(dlg->PressMovesWindow(background));
}

} // namespace
} // namespace tovra
