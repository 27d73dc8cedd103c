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
#include "support/democard.h"
#include "support/fakesystem.h"
#include "support/testenv.h"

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

class DesktopWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { card = new QString(test::DemoCard()); }
    static void TearDownTestSuite() { delete card; }

    void SetUp() override
    {
        ASSERT_FALSE(card->isEmpty());
        qputenv("TOVRA_AUDIO_SINK", "fakesink");
        qputenv("TOVRA_ONLINE", "0");
        dlg = std::make_unique<CDunixDlg>(
            Folders{test::ProgramDir() + "/", working.path() + "/", settings.path() + "/"});
        dlg->setNotify([this](const QString& t, const QString& m, int, int) {
            notices << t + "|" + m;
            return answer;
        });
        dlg->setProcessExit([this] { ++exits; });
        dlg->setScreenSize(QSize(1280, 800));
        dlg->OnInitDialog();
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        keys.setMainWindow(dlg.get());
        qApp->installEventFilter(&keys);
    }
    void TearDown() override { qApp->removeEventFilter(&keys); }

    // A key pressed and released the way the window system delivers it: to the window,
    // which hands it to the focus widget.
    void Key(Qt::Key key)
    {
        QTest::keyPress(dlg->windowHandle(), key);
        QTest::keyRelease(dlg->windowHandle(), key);
        QCoreApplication::processEvents();
    }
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

    static QString* card;
    QTemporaryDir working, settings;
    std::unique_ptr<CDunixDlg> dlg;
    KeyFilter keys;
    QStringList notices;
    int answer = 1;
    int exits = 0;
};

QString* DesktopWindow::card = nullptr;

TEST_F(DesktopWindow, SpaceAndTheArrowsActOnTheWindowWhateverWasClickedLast)
{
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0);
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
        QTest::mouseClick(at, Qt::LeftButton, {}, QPoint(at->width() - 3, at->height() / 2));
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
        EXPECT_EQ(position->GetPos(), sliderAt) << c.what;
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
