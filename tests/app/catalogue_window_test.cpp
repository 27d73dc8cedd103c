// The main window's card handling on a real card made by the card tool, through the real
// container library: listing, the kind tick boxes, clicks, the drive dialog over a fake
// system table, and pulling the card.
#include "app/dunixdlg.h"
#include "app/listnotice.h"
#include "kuv/card.h"
#include "support/fakesystem.h"
#include "support/windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace tovra
{
namespace
{

// The process's standard output, caught in a file while it lives.
class StandardOutput
{
public:
    StandardOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        m_file.open();
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StandardOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    QString Text()
    {
        std::fflush(stdout);
        QFile read(m_file.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

class CatalogueWindow : public test::MainWindowTest
{
protected:
    void SetUp() override { StartWindow(); }

    QStringList Dates() const
    {
        QStringList out;
        for (int i = 0; i < dlg->lists().DateCount(); ++i)
            out << dlg->lists().DateText(i);
        return out;
    }
    QStringList Hours() const
    {
        QStringList out;
        for (int i = 0; i < dlg->lists().HourCount(); ++i)
            out << dlg->lists().HourText(i);
        return out;
    }
    QStringList Files() const
    {
        QStringList out;
        for (int i = 0; i < dlg->lists().FileCount(); ++i)
            out << dlg->lists().FileText(i, 1) + " " + dlg->lists().FileText(i, 2);
        return out;
    }
    void Click(int listId, int row)
    {
        auto* view = dlg->findChild<QTreeView*>(QString::number(listId));
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(CatalogueWindow, CardFolderIsListedWithTheFirstDateHourAndFileHighlighted)
{
    ASSERT_TRUE(dlg->kuv().IsLoaded());
    dlg->OpenCardFolder(*card);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(Dates(), (QStringList{"2016-12-31", "2017-01-01"}));
    EXPECT_EQ(Hours(), (QStringList{"15", "16", "23"}));
    EXPECT_EQ(Files(), (QStringList{"30:00 상시", "31:00 상시", "32:12 이벤트", "32:30 사진"}));
    EXPECT_EQ(dlg->lists().HighlightedDate(), 0);
    EXPECT_EQ(dlg->lists().HighlightedHour(), 0);
    EXPECT_EQ(dlg->lists().HighlightedFile(), 0);
    EXPECT_EQ(dlg->lists().FileText(2, 3), "20161231_153212_E.avi");
    EXPECT_EQ(dlg->listNotice(), "") << "a sound card needs no word";
}

// A card whose recordings cannot all be read says how many, once, in the lists' place and
// without a message box; the next card listed takes the word away.
TEST_F(CatalogueWindow, UnreadableRecordingsAreCountedInTheListsPlace)
{
    struct Case {
        const char* label;
        void (*damage)(QFile& store);
    };
    const Case cases[] = {
        // The card's store ends early: the recordings past its end are gone.
        {"truncated", [](QFile& store) { store.resize(store.size() / 2); }},
        // One index entry's name bytes are damaged: the event recording drops out.
        {"damaged entry",
         [](QFile& store) {
             ASSERT_TRUE(store.open(QIODevice::ReadWrite));
             QByteArray bytes = store.readAll();
             const qsizetype at = bytes.indexOf("20161231_153212_E.avi");
             ASSERT_GE(at, 0);
             store.seek(at + 3);
             store.write("X");
             store.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir copy;
        ASSERT_TRUE(QFile::copy(*card + "/KUVSTORE.DAT", copy.filePath("KUVSTORE.DAT")));
        QFile store(copy.filePath("KUVSTORE.DAT"));
        c.damage(store);
        const auto read = kuv::Card::Open(QFile::encodeName(copy.path()).toStdString());
        ASSERT_TRUE(read);
        const int unreadable = read->DamagedCount();
        ASSERT_GT(unreadable, 0);
        notices.clear();
        dlg->OpenCardFolder(copy.path());
        EXPECT_EQ(dlg->catalogue().filled, int(read->Entries().size()));
        EXPECT_EQ(dlg->listNotice(),
                  QString("카드의 녹화 %1개를 읽을 수 없습니다.").arg(unreadable));
        EXPECT_TRUE(dlg->findChild<ListNotice*>()->isVisible());
        EXPECT_TRUE(notices.isEmpty()) << notices.join("\n").toStdString();
        dlg->OpenCardFolder(*card);
        EXPECT_EQ(dlg->listNotice(), "");
    }
}

// Without a removable drive the card button's dialog closes at once; the lists' place says
// the other way in, and Ctrl+O and a right-click on the card button ask for a card folder.
TEST_F(CatalogueWindow, ACardFolderOpensWithoutARemovableDrive)
{
    test::FakeSystem sys;
    sys.AddSystemDisk();
    const test::FakeSystem::ProcessTables tables(sys);
    dlg->setSystemTables(sys.Tables());
    static_cast<QAbstractButton*>(dlg->control(IDC_BTN_DRIVE))->click();
    EXPECT_TRUE(Dates().isEmpty());
    EXPECT_TRUE(dlg->listNotice().contains("Ctrl+O")) << dlg->listNotice().toStdString();

    QStringList asked;
    dlg->setChooseCardFolder([&](QWidget*, const QString& start) {
        asked << start;
        return *card;
    });
    // (The window of the test is not the active one, so its shortcut is run by hand.)
    QShortcut* open = nullptr;
    for (QShortcut* shortcut : dlg->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_O))
            open = shortcut;
    ASSERT_TRUE(open);
    Q_EMIT open->activated();
    ASSERT_EQ(asked, QStringList{QDir::homePath()});
    EXPECT_EQ(Dates().size(), 2);
    EXPECT_EQ(dlg->drivePath(), *card + "/");
    EXPECT_EQ(dlg->listNotice(), "");

    QWidget* button = dlg->control(IDC_BTN_DRIVE);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, button->rect().center());
    QApplication::sendEvent(button, &rightClick);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], *card + "/") << "the chooser starts at the card listed";
}

TEST_F(CatalogueWindow, DateAndHourClicksKindBoxesAndTicks)
{
    dlg->OpenCardFolder(*card);
    Click(IDC_DATE_LIST, 1);
    EXPECT_EQ(dlg->selectedDateRow(), 1);
    EXPECT_EQ(Hours(), (QStringList{"09", "10"}));
    EXPECT_EQ(Files(), (QStringList{"15:00 상시", "16:00 상시", "16:42 이벤트", "17:00 사진"}));
    dlg->lists().SetTicked(0, true);
    dlg->lists().SetTicked(3, true);
    Click(IDC_HOUR_LIST, 1);
    EXPECT_EQ(Files(), (QStringList{"20:30 주차"}));
    Click(IDC_HOUR_LIST, 0);
    EXPECT_TRUE(dlg->lists().TickedNames().isEmpty()); // ticks do not survive a rebuild

    // Untick continuous and photo: hour 09 keeps only its event.
    dlg->findChild<QAbstractButton*>("1057")->click();
    dlg->findChild<QAbstractButton*>("1060")->click();
    EXPECT_EQ(dlg->kindMask().bits, 6u);
    EXPECT_EQ(Files(), (QStringList{"16:42 이벤트"}));
    dlg->findChild<QAbstractButton*>("1058")->click();
    dlg->findChild<QAbstractButton*>("1059")->click();
    EXPECT_TRUE(Dates().isEmpty());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CatalogueWindow, DriveDialogChoosesTheCardAndPullingItEmptiesTheLists)
{
    test::FakeSystem sys;
    sys.AddSystemDiskAndTwoReaders();
    sys.Mount("8:17", *card);
    sys.Mount("8:33", "/media/u/OTHER");
    // The library finds the card by its disk number through the same tables.
    const test::FakeSystem::ProcessTables tables(sys);
    dlg->setSystemTables(sys.Tables());
    dlg->setFreeSpaceProbe([](const QString&) { return uint64_t(299) * 1048576; });

    QTimer::singleShot(100, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* combo = modal->findChild<QComboBox*>("1133");
        combo->setCurrentIndex(combo->findText(*card + "/"));
        modal->findChild<QAbstractButton*>("1")->click();
    });
    dlg->ChooseDrive();
    EXPECT_EQ(dlg->drivePath(), *card + "/");
    EXPECT_EQ(dlg->diskNumber(), 1);
    EXPECT_EQ(Dates(), (QStringList{"2016-12-31", "2017-01-01"}));

    // Another drive goes: nothing changes, nothing is said, not even on the output.
    StandardOutput output;
    sys.Unmount("/media/u/OTHER");
    QTest::qWait(300);
    EXPECT_EQ(Dates().size(), 2);
    EXPECT_EQ(dlg->listNotice(), "");
    EXPECT_FALSE(output.Text().contains("SHCNE_DRIVEREMOVED")) << output.Text().toStdString();
    // The chosen card goes: the lists and the catalogue empty.
    sys.Unmount(*card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dates().isEmpty(); }, 5000));
    EXPECT_TRUE(output.Text().contains("SHCNE_DRIVEREMOVED " + *card + "/"))
        << output.Text().toStdString();
    EXPECT_TRUE(Dates().isEmpty());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(dlg->catalogue().filled, 0);
    EXPECT_EQ(dlg->selectedDateRow(), 0);
    EXPECT_EQ(dlg->listNotice(), "카드가 제거되었습니다.");
}

TEST_F(CatalogueWindow, CardPluggedInWhileNothingIsListedIsOfferedOncePerInsertion)
{
    test::FakeSystem sys;
    sys.AddSystemDiskAndTwoReaders();
    QTemporaryDir stick; // a removable drive that holds no card
    const test::FakeSystem::ProcessTables tables(sys);
    dlg->setSystemTables(sys.Tables());
    dlg->setFreeSpaceProbe([](const QString&) { return uint64_t(299) * 1048576; });

    // Every offer is answered by the test: the entry selected when the dialog opened, then
    // OK or close.
    QStringList offered;
    bool acceptOffer = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        offered << modal->findChild<QComboBox*>("1133")->currentText();
        modal->findChild<QAbstractButton*>(acceptOffer ? "1" : "1130")->click();
    });
    watcher.start(50);

    // A drive without a card is not offered.
    sys.Mount("8:33", stick.path());
    QTest::qWait(500);
    EXPECT_TRUE(offered.isEmpty());

    // The card is offered with its own drive selected, although it sorts after the other.
    sys.Mount("8:17", *card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() == 1; }, 5000));
    EXPECT_EQ(offered[0], *card + "/");
    QTest::qWait(500);
    EXPECT_EQ(offered.size(), 1) << "offered once per insertion";
    EXPECT_TRUE(Dates().isEmpty()) << "closing the offer lists nothing";

    // Plugged in again: offered again; OK lists the card.
    sys.Unmount(*card);
    QTest::qWait(300);
    acceptOffer = true;
    sys.Mount("8:17", *card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() == 2; }, 5000));
    EXPECT_EQ(offered[1], *card + "/");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dates().size() == 2; }, 5000));
    EXPECT_EQ(dlg->drivePath(), *card + "/");

    // With a card listed, another card plugged in is not offered.
    sys.Unmount(stick.path());
    QFile store(stick.path() + "/KUVSTORE.DAT");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.close();
    QTest::qWait(300);
    sys.Mount("8:33", stick.path());
    QTest::qWait(500);
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(Dates().size(), 2);
}

TEST_F(CatalogueWindow, RecordingFileIsListedAsACardOfOneRecording)
{
    // The card's first recording saved as a single recording file.
    QTemporaryDir saved;
    dlg->OpenCardFolder(*card);
    ASSERT_GT(dlg->catalogue().filled, 1);
    const std::string name(dlg->catalogue().Name(0));
    dlg->kuv().Set_Pcfolder((saved.path() + "/").toUtf8().constData());
    dlg->kuv().Make_Kuv_File(name.c_str());
    const QString file =
        saved.path() + "/" + QString::fromStdString(name.substr(0, name.rfind('.'))) + ".kuv";
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    dlg->OpenCardFolder(file);
    EXPECT_EQ(dlg->catalogue().filled, 1);
    EXPECT_EQ(std::string(dlg->catalogue().Name(0)), name);
    EXPECT_EQ(Dates().size(), 1);
    EXPECT_EQ(Files().size(), 1);
    // The folder the file lies in stands for the drive.
    EXPECT_EQ(dlg->drivePath(), saved.path() + "/");
}

TEST_F(CatalogueWindow, TooMuchFreeSpaceIsNotACard)
{
    test::FakeSystem sys;
    sys.AddSystemDisk();
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    sys.Mount("8:17", *card);
    const test::FakeSystem::ProcessTables tables(sys);
    dlg->setSystemTables(sys.Tables());
    dlg->setFreeSpaceProbe([](const QString&) { return uint64_t(300) * 1048576; });
    QTimer::singleShot(100, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->findChild<QAbstractButton*>("1")->click();
    });
    dlg->ChooseDrive();
    EXPECT_EQ(dlg->diskNumber(), 1);
    EXPECT_TRUE(Dates().isEmpty());
}

} // namespace
} // namespace tovra
