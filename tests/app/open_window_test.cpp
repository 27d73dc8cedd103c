// The open of a recording in the real window on the demo card, with what may arrive while
// it runs: a command that cancels it at its reading or its loading step (nothing of the
// cancelled open may show or stay; a route click opens its recording at its moment), and
// the desktop's close request (asked after it).
#include "app/dunixdlg.h"
#include "app/openreader.h"
#include "app/reviewtools.h"
#include "playback/dayroute.h"
#include "playback/mediaplayer.h"
#include "skin/privatemessage.h"
#include "support/windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

const char kFirst[] = "20161231_153000_N.avi";
const char kSecond[] = "20161231_153100_N.avi";

enum class Moment {
    Reading,
    Loading
};

struct CancelCase {
    const char* label;
    Moment moment;
    void (*command)(CDunixDlg& dlg, const QString& card);
    const char* opened; // the recording open afterwards, or null: none
    int atMs = 0;       // where it plays from (a route click's moment), 0: its start
};

class OpenWindowCancel : public test::MainWindowTest,
                         public ::testing::WithParamInterface<CancelCase>
{
protected:
    void SetUp() override
    {
        StartWindow();
        // The test card answers at once; its reads rest a while, so that the commands can
        // come while the reading step is under way.
        dlg->reader().SetReadingPauseMs(100);
    }
    QStringList WorkingFiles() const
    {
        QStringList found;
        QDir dir(working.path());
        for (const QString& name :
             dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            found << name;
            if (QFileInfo(dir.filePath(name)).isDir())
                for (const QString& inner : QDir(dir.filePath(name)).entryList(QDir::Files))
                    found << name + "/" + inner;
        }
        return found;
    }
};

TEST_P(OpenWindowCancel, DropsWhatTheCancelledOpenWouldHaveShown)
{
    const CancelCase& c = GetParam();
    dlg->OpenCardFolder(*card);
    int answers = 0;
    QObject::connect(&dlg->player(), &MediaPlayer::opened, dlg.get(), [&] { ++answers; });
    dlg->OnFileDoubleClicked(0);
    ASSERT_TRUE(dlg->opening());
    ASSERT_EQ(dlg->openFlow().state(), OpenFlow::State::Reading);
    if (c.moment == Moment::Loading) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dlg->openFlow().state() == OpenFlow::State::Loading; }, 20000));
        ASSERT_TRUE(dlg->player().Opening());
    }
    const std::uint64_t cancelled = dlg->openFlow().generation();
    c.command(*dlg, *card);
    EXPECT_NE(dlg->openFlow().generation(), cancelled);
    WaitOpen();
    // Whatever the cancelled open still had on its way has come and gone by now.
    dlg->player().WaitRetired();
    QTest::qWait(1500);
    EXPECT_TRUE(notices.isEmpty()) << notices.join("\n").toStdString();
    if (!c.opened) {
        EXPECT_EQ(answers, 0);
        EXPECT_EQ(dlg->playState(), 0);
        EXPECT_FALSE(dlg->player().HasGraph());
        EXPECT_FALSE(dlg->control(IDC_VIDEO_1)->isVisible());
        EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();
        return;
    }
    EXPECT_EQ(answers, 1) << "only the open that took over is answered";
    EXPECT_EQ(dlg->playState(), 1);
    EXPECT_EQ(dlg->fileName(), c.opened);
    EXPECT_EQ(dlg->player().GetVideoChannelCount(), 2);
    if (c.atMs > 0) {
        EXPECT_GE(dlg->player().GetPositionMs(), uint64_t(c.atMs));
        EXPECT_LT(dlg->player().GetPositionMs(), uint64_t(c.atMs + 5000));
    }
    // Played straight from the card: nothing of either open is in the working folder.
    EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();
}

void HandOver(CDunixDlg& d, const QString& card)
{
    d.OpenCardFolder(card);
}
void Stop(CDunixDlg& d, const QString&)
{
    d.OnStop();
}
void DateClick(CDunixDlg& d, const QString&)
{
    Q_EMIT d.lists().dateClicked(0);
}
void Next(CDunixDlg& d, const QString&)
{
    d.OnNext();
}
// A click on the second recording's route on the day's map, 8 s into it.
void RouteClick(CDunixDlg& d, const QString&)
{
    if (DayRouteFeed* route = d.review().dayRoute())
        Q_EMIT route->routeClicked(kSecond, 8.0);
    else
        d.review().OpenAt(kSecond, 8.0);
}
INSTANTIATE_TEST_SUITE_P(
    Commands, OpenWindowCancel,
    ::testing::Values(
        CancelCase{"HandOverWhileReading", Moment::Reading, HandOver, nullptr},
        CancelCase{"HandOverWhileLoading", Moment::Loading, HandOver, nullptr},
        CancelCase{"StopWhileLoading", Moment::Loading, Stop, nullptr},
        CancelCase{"DateWhileReading", Moment::Reading, DateClick, nullptr},
        CancelCase{"NextWhileReading", Moment::Reading, Next, kSecond},
        CancelCase{"NextWhileLoading", Moment::Loading, Next, kSecond},
        CancelCase{"RouteClickWhileReading", Moment::Reading, RouteClick, kSecond, 8000},
        CancelCase{"RouteClickWhileLoading", Moment::Loading, RouteClick, kSecond, 8000}),
    [](const auto& info) { return std::string(info.param.label); });

// Dragging, suspended while an open runs in the normal window, comes back after it only
// where the window is in its normal mode by then: a full-screen or maximised window never
// follows the pointer.
struct DragCase {
    const char* label;
    Moment moment;
    int modeButton; // the window-mode button pressed while the open runs
    int mode;       // the window mode it leads to
    void (*end)(CDunixDlg& dlg, const QString& card);
};

class OpenWindowDrag : public test::MainWindowTest, public ::testing::WithParamInterface<DragCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWindow(test::WindowStart::OnKnownScreen()));
        dlg->reader().SetReadingPauseMs(100);
    }
};

// The open runs to its end.
void Finish(CDunixDlg&, const QString&) {}

TEST_P(OpenWindowDrag, ComesBackInTheNormalWindowOnly)
{
    const DragCase& c = GetParam();
    dlg->OpenCardFolder(*card);
    ASSERT_TRUE(dlg->dragMove());
    dlg->OnFileDoubleClicked(0);
    ASSERT_TRUE(dlg->opening());
    EXPECT_FALSE(dlg->dragMove()) << "dragging waits for the open";
    if (c.moment == Moment::Loading) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dlg->openFlow().state() == OpenFlow::State::Loading; }, 20000));
    }
    // (The window-mode keys wait for the open; the buttons act at once.)
    static_cast<QAbstractButton*>(dlg->control(c.modeButton))->click();
    ASSERT_EQ(dlg->windowMode(), c.mode);
    c.end(*dlg, *card);
    WaitOpen();
    dlg->player().WaitRetired();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), c.mode);
    EXPECT_FALSE(dlg->dragMove()) << "the window would follow the pointer";
    // Back in the normal window, it moves again.
    if (c.mode == 2)
        PostPrivateMessage(dlg.get(), WM_KEY_ESC);
    else
        static_cast<QAbstractButton*>(dlg->control(IDC_BTN_MAXIMIZE))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->windowMode(), 1);
    EXPECT_TRUE(dlg->dragMove());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OpenWindowDrag,
    ::testing::Values(
        DragCase{"FullScreenWhileReading", Moment::Reading, IDC_BTN_FULLSCREEN, 2, Finish},
        DragCase{"MaximisedWhileLoading", Moment::Loading, IDC_BTN_MAXIMIZE, 3, Finish},
        DragCase{"FullScreenThenStopped", Moment::Reading, IDC_BTN_FULLSCREEN, 2, Stop},
        DragCase{"MaximisedThenHandedOver", Moment::Loading, IDC_BTN_MAXIMIZE, 3, HandOver}),
    [](const auto& info) { return std::string(info.param.label); });

class OpenWindowClose : public test::MainWindowTest
{
protected:
    void SetUp() override { StartWindow(); }
    QString NoticeText(const QString& t, const QString& m, int flags) const override
    {
        // What the window was doing when it asked.
        asked << QString("%1 %2").arg(dlg->opening() ? "opening" : "opened").arg(dlg->fileName());
        return MainWindowTest::NoticeText(t, m, flags);
    }
    mutable QStringList asked;
};

TEST_F(OpenWindowClose, ACloseRequestDuringAnOpenAsksOnceItIsOver)
{
    dlg->OpenCardFolder(*card);
    dlg->OnFileDoubleClicked(0);
    ASSERT_TRUE(dlg->opening());
    answer = 2; // No
    EXPECT_FALSE(dlg->close());
    EXPECT_FALSE(dlg->close()) << "a second request while the first waits";
    EXPECT_TRUE(notices.isEmpty()) << "asked during the open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 20000));
    EXPECT_EQ(notices, QStringList{"종료|종료 하시겠습니까?"});
    EXPECT_EQ(asked, QStringList{QString("opened ") + kFirst});
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->playState(), -1) << "the question pauses the recording";
    QTest::qWait(300);
    EXPECT_EQ(notices.size(), 1);

    // Yes ends the viewer the same way.
    answer = 1;
    EXPECT_TRUE(dlg->close());
    EXPECT_EQ(exits, 1);
}

} // namespace
} // namespace tovra
