// The window in English, as a user of an English session meets it: the exit question's
// window name and texts, the lists' menus, the Save command's folder chooser and progress
// window, judged by the window names and the texts the widgets hold.
#include "app/controltable.h"
#include "app/language.h"
#include "app/reviewtools.h"
#include "export/formprogress.h"
#include "export/savecommand.h"
#include "playback/bbmapdlg.h"
#include "res/resources.h"
#include "skin/keytable.h"
#include "skin/notify.h"
#include "skin/notifydlg.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"
#include "support/webpage.h"
#include "support/windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tovra
{
namespace
{

// Sets English once for the suite, starts the window in SetUp for each test, and compares literal
// English strings with what the widgets hold. A modal window blocks the test body in its own event
// loop, so the tests that open one first queue a zero-delay timer. Its callback waits for the
// window, copies the texts into locals and dismisses it; the expectations run once the blocking
// call has returned.
QStringList ActionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

class EnglishWindow : public test::MainWindowTest
{
protected:
    // This hides the base's function of the same name, so the base's must be called by hand. The
    // language is applied after it and before the first SetUp, so that each window is built in
    // English.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        ApplyLanguage(*qApp, UiLanguage::English);
    }
    void SetUp() override
    {
        // A fatal failure inside StartWindow only leaves StartWindow; the macro carries it up to
        // here, and GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(StartWindow(test::WindowStart::OnKnownScreen()));
    }
};

TEST_F(EnglishWindow, ExitQuestion)
{
    // The real message box, as the user sees it.
    dlg->setNotify(DefaultNotify(dlg.get()));
    QString name, title, message;
    bool englishOk = false, englishCancel = false;
    // Queued before the click below, because click() does not return until the box is answered.
    QTimer::singleShot(0, [&] {
        WaitFor([] { return qobject_cast<NotifyDlg*>(QApplication::activeModalWidget()); });
        auto* box = qobject_cast<NotifyDlg*>(QApplication::activeModalWidget());
        // With no box the locals stay empty and false, so the expectations fail instead of a null
        // pointer being followed.
        if (!box)
            return;
        name = box->windowTitle();
        title = box->TitleLabel()->text();
        message = box->MessageLabel()->text();
        // Comparing QImages compares their contents, not their addresses; a button with no picture
        // leaves the flag false.
        const QImage* ok = box->OkButton()->CurrentPicture();
        englishOk = ok && *ok == QImage(":/skin/en/380.png");
        const QImage* cancel = box->CancelButton()->CurrentPicture();
        englishCancel = cancel && *cancel == QImage(":/skin/en/376.png");
        // This answer ends the box's event loop; without it the click on Exit would never return.
        box->CancelButton()->click();
    });
    static_cast<QAbstractButton*>(dlg->control(IDC_BTN_EXIT))->click();
    EXPECT_EQ(name, "Exit");
    EXPECT_EQ(title, "Exit");
    EXPECT_EQ(message, "Do you want to exit?");
    EXPECT_TRUE(englishOk);
    EXPECT_TRUE(englishCancel);
    EXPECT_TRUE(dlg->isVisible()); // Cancel keeps the viewer
    EXPECT_EQ(exits, 0);
}

TEST_F(EnglishWindow, ControlsAndMenus)
{
    struct Tip {
        int id;
        const char* text;
    };
    for (const Tip& t : {Tip{IDC_BTN_EXIT, "Close"}, Tip{IDC_BTN_SAVE, "Save"},
                         Tip{IDC_BTN_DRIVE, "Open files"}, Tip{IDC_BTN_NEXT, "Next file"}})
        EXPECT_EQ(dlg->control(t.id)->toolTip(), QString(t.text)) << t.id;
    dlg->OpenCardFolder(*card);
    ASSERT_GT(dlg->lists().HourCount(), 0);
    // Stands in for a click on the first hour row. Slots connected directly run before the emit
    // returns, so the file list can be checked on the next line.
    Q_EMIT dlg->lists().hourClicked(0);
    ASSERT_GT(dlg->lists().FileCount(), 0);
    EXPECT_TRUE(
        QStringList({"Normal", "Event", "Parking", "Photo"}).contains(dlg->lists().FileText(0, 2)))
        << dlg->lists().FileText(0, 2).toStdString();
    // The caller owns the returned menu, and the check for null must come before ActionTexts
    // follows the pointer.
    const std::unique_ptr<QMenu> day(dlg->review().DateRowMenu(0));
    ASSERT_TRUE(day);
    EXPECT_EQ(ActionTexts(day.get()), QStringList({"Save This Day's Route as GPX File...",
                                                   "Save This Day's Route as KML File...",
                                                   "Save this day as one clip..."}));
    const std::unique_ptr<QMenu> file(dlg->review().FileRowMenu(0));
    ASSERT_TRUE(file);
    // The order counts too. Qt shows what follows a tab as the shortcut, but text() keeps it, so
    // it belongs in the expected string.
    EXPECT_EQ(ActionTexts(file.get()),
              QStringList({"Save Route as GPX File...", "Save Route as KML File...",
                           "Save Still Pictures\tS", "Save clip...\tE",
                           "Save this recording as a clip...", "Clear the clip marks",
                           "Blur tool\tB", "Find faces and plates..."}));
}

TEST_F(EnglishWindow, KeyTableInEnglishFitsItsColumns)
{
    KeyTable table;
    EXPECT_EQ(table.windowTitle(), "Keys");
    QFont font(QStringLiteral("Arial"));
    // A size in pixels keeps the measured widths independent of the screen's resolution in dots
    // per inch.
    font.setPixelSize(13);
    for (const KeyTableRow& row : KeyTableRows()) {
        // The descriptions' column runs from 118 to 12 short of the window's right edge.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(row.what), 400 - 118 - 12)
            << row.what.toStdString();
    }
    EXPECT_EQ(KeyTableRows().front().what, "This list of keys");
}

TEST_F(EnglishWindow, MapPageWithoutAConnection)
{
    // The test computer is offline and keeps no tiles: the page that says so, in English.
    QWebEngineView* view = dlg->mapPanel()->browser();
    ASSERT_TRUE(test::WaitLoaded(view, "mapNotConect.htm")) << view->url().toString().toStdString();
    EXPECT_EQ(view->url().query(), "lang=en");
    // Read from the loaded document, so it proves the page acted on the query and did not merely
    // receive it.
    EXPECT_EQ(test::Eval(view, "document.querySelector('h1').textContent"),
              "Not connected to the internet.");
}

TEST_F(EnglishWindow, SaveWindows)
{
    QString name;
    QStringList labels, buttons;
    QTimer::singleShot(0, [&] {
        WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        name = chooser->windowTitle();
        for (const QLabel* l : chooser->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                labels << l->text();
        // Buttons that show only an icon have no text and are passed over.
        for (const QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
            if (!b->text().isEmpty())
                buttons << b->text();
        // Rejecting the chooser lets ChooseFolder return, with an empty path for "nothing chosen".
        chooser->reject();
    });
    EXPECT_TRUE(ChooseFolder(dlg.get()).isEmpty());
    EXPECT_EQ(name, "Choose a Folder");
    EXPECT_TRUE(labels.contains("Look in:")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Directory:")) << labels.join('|').toStdString();
    // The ampersand marks the keyboard mnemonic; text() returns it with the label.
    EXPECT_TRUE(buttons.contains("&Choose")) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("Cancel")) << buttons.join('|').toStdString();

    QTemporaryDir folder;
    // Never shown or run: the title must be there from construction. Declared after the folder, it
    // is destroyed before the folder is removed.
    CFormProgress progress(dlg.get(), folder.path() + '/', ConversionKind::ToAvi);
    EXPECT_EQ(progress.windowTitle(), "Save and Convert");
}

} // namespace
} // namespace tovra
