// The main window as the window tests start it: on the demo card that the card tool makes
// (once per test program), with empty working and settings folders of its own, the fake
// audio sink, and the notices it would show collected instead of shown.
#pragma once

#include "app/dunixdlg.h"
#include "support/waitfor.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tovra::test
{

// How the window is started.
struct WindowStart {
    QString programFolder;       // empty: the build's program folder
    std::optional<QSize> screen; // a fixed screen size, so window modes give known sizes
    bool waitExposed = false;    // wait until the window system has shown the window
    bool online = false;         // the computer taken as online (the map fetches tiles)
    QString blurFolder;          // where the blur boxes are kept; empty: nowhere

    // On a 1280x800 screen and shown before the test goes on: for window modes and keys.
    static WindowStart OnKnownScreen()
    {
        WindowStart how;
        how.screen = QSize(1280, 800);
        how.waitExposed = true;
        return how;
    }
};

class MainWindowTest : public ::testing::Test
{
protected:
    // Makes the demo card (or finds it made); `card` is empty when the tool failed.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // A new window in `dlg`, in place of any earlier one; a failure to show it is fatal.
    void StartWindow(const WindowStart& how = {});
    // How a notice is kept in `notices`: "title|message" unless the test wants its flags too.
    virtual QString NoticeText(const QString& title, const QString& message, int flags) const;
    // A key pressed and released the way the window system delivers it: to the window,
    // which hands it to the focus widget.
    void Key(int key);
    // Runs the event loop until done() holds: the window's steps (a preparation, a web page)
    // take longer than most.
    static bool WaitFor(const std::function<bool()>& done, int ms = 20000)
    {
        return test::WaitFor(done, ms);
    }
    // Waits until the open under way (if any) has ended; a fatal failure when it does not
    // within 20 s.
    void WaitOpen();
    // Opens a recording of the first day by name, through its hour and its row; true when
    // it then plays.
    bool OpenByName(const QString& name);

    static QString* card;
    QTemporaryDir working, settings;
    std::unique_ptr<CDunixDlg> dlg;
    QStringList notices;
    int answer = 1; // what every notice answers
    int exits = 0;  // how often the window asked the process to end
};

} // namespace tovra::test
