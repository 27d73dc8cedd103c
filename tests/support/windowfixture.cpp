/*
 * Starts the main window on temporary folders and drives it with keys and with clicks on its
 * lists. The demo card is shared by the tests of a suite, while the window, its notices and its
 * exit count belong to one test. StartWindow must come before Key and OpenByName, which use the
 * window without a null check.
 */
#include "support/windowfixture.h"

#include "support/democard.h"
#include "support/testenv.h"

#include <QTest>

namespace tovra::test
{

QString* MainWindowTest::card = nullptr;

void MainWindowTest::SetUpTestSuite()
{
    if (!card)
        card = new QString(DemoCard());
}

void MainWindowTest::TearDownTestSuite()
{
    delete card;
    card = nullptr;
}

void MainWindowTest::StartWindow(const WindowStart& how)
{
    // A failed assertion returns from this function only; the calling test goes on unless it
    // checks for the fatal failure itself.
    ASSERT_FALSE(card->isEmpty()) << "the card tool could not make the demo card";
    qputenv("TOVRA_AUDIO_SINK", "fakesink");
    qputenv("TOVRA_ONLINE", how.online ? "1" : "0");
    const QString program = how.programFolder.isEmpty() ? ProgramDir() + "/" : how.programFolder;
    Folders folders{program, working.path() + "/", settings.path() + "/"};
    folders.blur = how.blurFolder;
    dlg = std::make_unique<CDunixDlg>(folders);
    // Set before OnInitDialog, so that notices raised while the window initialises are collected
    // too.
    dlg->setNotify([this](const QString& t, const QString& m, int, int flags) {
        notices << NoticeText(t, m, flags);
        return answer;
    });
    dlg->setProcessExit([this] { ++exits; });
    if (how.screen)
        dlg->setScreenSize(*how.screen);
    dlg->OnInitDialog();
    dlg->show();
    if (how.waitExposed) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
}

void MainWindowTest::Key(int key)
{
    QTest::keyPress(dlg->windowHandle(), static_cast<Qt::Key>(key));
    QTest::keyRelease(dlg->windowHandle(), static_cast<Qt::Key>(key));
    QCoreApplication::processEvents();
}

QString MainWindowTest::NoticeText(const QString& title, const QString& message, int) const
{
    return title + "|" + message;
}

void MainWindowTest::WaitOpen()
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg || !dlg->opening(); }, 20000))
        << "the open did not end";
}

bool MainWindowTest::OpenByName(const QString& name)
{
    for (int h = 0; h < dlg->lists().HourCount(); ++h) {
        // Characters 9 and 10 of a name are its hour: "20161231_153000_N.avi" gives "15".
        if (dlg->lists().HourText(h) != name.mid(9, 2))
            continue;
        Q_EMIT dlg->lists().hourClicked(h);
        for (int r = 0; r < dlg->lists().FileCount(); ++r)
            if (dlg->lists().FileText(r, 3) == name) {
                dlg->OnFileDoubleClicked(r);
                WaitOpen();
                return dlg->playState() == kPlayPlaying && dlg->fileName() == name;
            }
    }
    return false;
}

} // namespace tovra::test
