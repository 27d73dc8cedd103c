// The main window as a desktop user meets it, on the demo card: keys after clicking any
// control, a close request from the desktop, and what an accepted exit leaves behind.
#include "app/dunixdlg.h"
#include "app/keyfilter.h"
#include "catalogue/skinlistctrl.h"
#include "playback/mediaplayer.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/zoomdlg.h"
#include "support/fakesystem.h"
#include "support/testenv.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class DesktopWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWindow(test::WindowStart::OnKnownScreen()));
        dlg->activateWindow();
        keys.setMainWindow(dlg.get());
        qApp->installEventFilter(&keys);
    }
    void TearDown() override { qApp->removeEventFilter(&keys); }

    static bool IsSkinnedControl(const QWidget* w)
    {
        return qobject_cast<const CSkinButton*>(w) || qobject_cast<const CBitmapSlider*>(w) ||
               qobject_cast<const CSkinListCtrl*>(w);
    }
    // The photo display: the first of the window's two display windows.
    DlgDisplay* DisplayA() const
    {
        return dlg->findChildren<DlgDisplay*>(QString(), Qt::FindDirectChildrenOnly).value(0);
    }
    QStringList WorkingEntries() const
    {
        return QDir(working.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    KeyFilter keys;
};

TEST_F(DesktopWindow, SpaceAndTheArrowsActOnTheWindowWhateverWasClickedLast)
{
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    auto* position = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));

    // Each kind of control: a button whose click changes nothing that matters here, a
    // tick box, the position slider, a list, and the bare window.
    const struct {
        const char* what;
        QWidget* target;
    } clicked[] = {
        {"GPS button", dlg->control(IDC_BTN_GPS_NORMAL)},
        {"kind box", dlg->control(IDC_KIND_CONTINUOUS)},
        {"position slider", position},
        {"file list", dlg->findChild<CSkinListCtrl*>(QString::number(IDC_FILE_LIST))},
        {"window", dlg.get()},
    };
    for (const auto& c : clicked) {
        ASSERT_NE(c.target, nullptr) << c.what;
        QWidget* at = c.target;
        if (auto* list = qobject_cast<CSkinListCtrl*>(at))
            at = list->viewport();
        // The slider is clicked mid-way: a click at its end would end the recording and
        // start the next one under the test.
        const int x = c.target == position ? at->width() / 2 : at->width() - 3;
        QTest::mouseClick(at, Qt::LeftButton, {}, QPoint(x, at->height() / 2));
        if (c.target == dlg->control(IDC_KIND_CONTINUOUS))
            QTest::mouseClick(at, Qt::LeftButton, {}, QPoint(3, at->height() / 2)); // back on
        EXPECT_FALSE(IsSkinnedControl(QApplication::focusWidget())) << c.what;
        Key(Qt::Key_Tab);
        EXPECT_FALSE(IsSkinnedControl(QApplication::focusWidget())) << c.what;

        const int before = dlg->playState();
        const int sliderAt = position->GetPos();
        Key(Qt::Key_Space);
        EXPECT_EQ(dlg->playState(), -before) << c.what; // Play/Pause, once
        Key(Qt::Key_Up);
        Key(Qt::Key_Down);
        Key(Qt::Key_Return);
        // Paused, the slider stays where it was but for the picture settling after the click's
        // seek (a few frames); playing, the tick moves it.
        if (dlg->playState() == kPlayPaused) {
            EXPECT_NEAR(position->GetPos(), sliderAt, 200) << c.what;
        }
        EXPECT_TRUE(notices.isEmpty()) << c.what << ": " << notices.join("\n").toStdString();
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(dlg->fileRow(), 0) << c.what;
    }

    // Right after a click on the slider goes to the next recording, not along the slider.
    QTest::mouseClick(position, Qt::LeftButton, {}, QPoint(5, position->height() / 2));
    Key(Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->fileRow() == 1; }, 20000));
    EXPECT_TRUE(notices.isEmpty()) << notices.join("\n").toStdString();
}

TEST_F(DesktopWindow, TheWindowIsCentredAndTheZoomWindowOpensWhollyOnTheScreen)
{
    EXPECT_EQ(dlg->pos(), QPoint(95, 40)); // (1280 - 1090) / 2, (800 - 720) / 2
    dlg->ShowZoom();
    ASSERT_NE(dlg->zoomWindow(), nullptr);
    const QRect zoom = dlg->zoomWindow()->frameGeometry();
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(zoom)) << zoom.y() << "+" << zoom.height();
    EXPECT_EQ(dlg->zoomWindow()->geometry().x(), CZoomDlg::kFirstPlace.x()); // kept its column
}

// A card that goes away, or another card chosen, while the viewer waits for the next row's
// preparation or shows a photo: everything goes idle and nothing of the old card stays.
TEST_F(DesktopWindow, CardRemovedOrChangedWhileWaitingOrShowingAPhotoGoesIdle)
{
    test::FakeSystem sys;
    sys.AddSystemDisk();
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    sys.Mount("8:17", *card);
    dlg->setSystemTables(sys.Tables());

    enum Event {
        Removal,
        OtherCard
    };
    const struct {
        const char* what;
        bool photo; // else waiting for the preparation of the next row
        Event event;
    } cases[] = {
        {"removal while waiting", false, Removal},
        {"card chosen while waiting", false, OtherCard},
        {"removal while a photo is shown", true, Removal},
    };
    bool mounted = true;
    for (const auto& c : cases) {
        notices.clear();
        dlg->OpenCardFolder(*card);
        // The card comes back only once it is listed again: a card plugged in while
        // nothing is listed is offered in the drive dialog, which this test does not answer.
        if (!mounted) {
            sys.Mount("8:17", *card);
            mounted = true;
        }
        if (c.photo) {
            dlg->OnFileDoubleClicked(3);
            WaitOpen();
            ASSERT_EQ(dlg->photoState(), 1) << c.what;
            ASSERT_TRUE(DisplayA()->isVisible()) << c.what;
        } else {
            // Next as soon as the preparation is under way, before it is done (it rests a
            // while first: reading the next row in place takes milliseconds); one that was
            // quicker than that is tried again.
            dlg->prefetch().SetReadingPauseMs(3000);
            for (int attempt = 0; attempt < 5 && !dlg->waitingForPreparation(); ++attempt) {
                dlg->OnFileDoubleClicked(0); // 60 s: its next row is prepared after 5 s
                WaitOpen();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const int state = dlg->prefetchState();
                        if (state != 1 && state != 2)
                            return false;
                        dlg->OnNext();
                        return true;
                    },
                    40000));
            }
            ASSERT_TRUE(dlg->waitingForPreparation()) << c.what;
        }
        if (c.event == Removal) {
            sys.Unmount(*card);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->lists().FileCount() == 0; }, 5000));
            mounted = false;
        } else {
            dlg->OpenCardFolder(*card);
        }
        EXPECT_FALSE(dlg->waitingForPreparation()) << c.what;
        EXPECT_EQ(dlg->prefetchState(), 0) << c.what;
        EXPECT_EQ(dlg->photoState(), 0) << c.what;
        EXPECT_TRUE(dlg->photo().isNull()) << c.what;
        EXPECT_FALSE(DisplayA()->isVisible()) << c.what;
        QTest::qWait(1500); // long past the next wait tick
        EXPECT_EQ(dlg->playState(), 0) << c.what;
        EXPECT_EQ(dlg->fileRow(), 0) << c.what;
        EXPECT_TRUE(notices.isEmpty()) << c.what << ": " << notices.join("\n").toStdString();
        // The preparation stopped, or finished and was thrown away: no copy stays.
        EXPECT_TRUE(QTest::qWaitFor([&] { return WorkingEntries().isEmpty(); }, 10000))
            << c.what << ": " << WorkingEntries().join(",").toStdString();
    }
}

// A card folder named on the command line that cannot be listed says why; a folder that
// is renamed while listed is taken as a removed card.
TEST_F(DesktopWindow, CardFoldersThatCannotBeListedSayWhyAndARenamedOneIsRemoved)
{
    QTemporaryDir root;
    QDir r(root.path());
    r.mkdir("empty");
    r.mkdir("photos");
    QFile(r.filePath("photos/holiday.jpg")).open(QIODevice::WriteOnly);
    QFile(r.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QProcess tool;
    tool.start(test::ProgramDir() + "/kuvcard",
               {"format", r.filePath("blank"), "--slots", "2", "--slot-size", "1M"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const struct {
        const char* folder;
        const char* why;
    } cases[] = {
        {"missing", "카드 폴더를 찾을 수 없습니다."}, {"notes.txt", "카드 폴더가 아닙니다."},
        {"empty", "카드 폴더가 비어 있습니다."},      {"photos", "블랙박스 카드가 아닙니다."},
        {"blank", "카드에 녹화 파일이 없습니다."},
    };
    for (const auto& c : cases) {
        dlg->OpenCardFolder(*card); // a card listed before: none of it may stay listed
        ASSERT_GT(dlg->lists().FileCount(), 0);
        notices.clear();
        dlg->OpenCardFolder(r.filePath(c.folder));
        EXPECT_EQ(notices, QStringList{QString("카드 오류|") + QString::fromUtf8(c.why)})
            << c.folder;
        EXPECT_EQ(dlg->lists().FileCount(), 0) << c.folder;
        EXPECT_EQ(dlg->catalogue().filled, 0) << c.folder;
    }

    // The blank card is open and watched: renamed, it is gone like a pulled card.
    ASSERT_TRUE(dlg->control(IDC_BTN_PLAY)->isEnabled());
    ASSERT_TRUE(r.rename("blank", "blank-old"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->control(IDC_BTN_PLAY)->isEnabled(); }, 5000));
}

// Both ways of asking to end: the Exit button and the desktop's close request.
class ExitWay : public DesktopWindow, public ::testing::WithParamInterface<bool>
{
protected:
    bool AskToEnd()
    {
        if (GetParam())
            return dlg->windowHandle()->close();
        static_cast<QAbstractButton*>(dlg->control(IDC_BTN_EXIT))->click();
        return exits > 0;
    }
};

TEST_P(ExitWay, AsksTheQuestionNoKeepsAndYesLeavesNoWorkingCopy)
{
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0); // 60 s: its next row is prepared after 5 s
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->prefetchState() >= 1; }, 40000));

    answer = 2;
    EXPECT_FALSE(AskToEnd());
    EXPECT_EQ(notices, QStringList{"종료|종료 하시겠습니까?"});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->playState(), -1); // paused, as the Exit button leaves it
    EXPECT_EQ(exits, 0);

    answer = 1;
    EXPECT_TRUE(AskToEnd());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(notices.size(), 2);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(QFile::exists(settings.filePath("mirror.ini")));
    // The open copy and the preparation (stopped mid-way, or finished) are gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return WorkingEntries().isEmpty(); }, 10000))
        << WorkingEntries().join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(ExitButtonAndDesktopClose, ExitWay, ::testing::Bool());

} // namespace
} // namespace tovra
