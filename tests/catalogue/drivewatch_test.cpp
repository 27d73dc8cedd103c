/*
 * Checks the notices sent when drives or card folders come and go, the test for a card's store
 * file, and the dialog that offers removable drives. A FakeSystem stands in for the system's disk
 * and mount tables, which the watch and the dialog read through Tables(). Notices arrive as Qt
 * events at a Receiver, so a test changes the fake system or a folder, waits, and then looks at
 * what was collected.
 */
#include "catalogue/drives.h"
#include "catalogue/drivewatch.h"
#include "catalogue/selectdrivedlg.h"
#include "skin/privatemessage.h"
#include "support/fakesystem.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tovra
{
namespace
{

struct Notice {
    long event;
    QString path;
};

// Collects drive notices in order of arrival, the event code from lParam and the path from the
// message text. Other private messages are swallowed; ordinary events go on to QObject so that its
// own handling still works.
class Receiver : public QObject
{
public:
    std::vector<Notice> notices;
    bool event(QEvent* e) override
    {
        if (e->type() != PrivateMessage::Type())
            return QObject::event(e);
        auto* m = static_cast<PrivateMessage*>(e);
        if (m->message() == WM_DRIVE_NOTIFY)
            notices.push_back({static_cast<long>(m->lParam()), m->text()});
        return true;
    }
};

using test::WaitFor;

// B is mounted before A, so the table's order is the reverse of the sorted order that the dialog
// has to show.
test::FakeSystem TwoCards()
{
    test::FakeSystem sys;
    sys.AddSystemDiskAndTwoReaders();
    sys.Mount("8:17", "/media/u/B");
    sys.Mount("8:33", "/media/u/A");
    return sys;
}

TEST(DriveWatch, RemovalOfAMountedRootIsPostedWithItsPath)
{
    test::FakeSystem sys = TwoCards();
    Receiver receiver;
    // The watch starts after both cards are mounted, and they count as already known: the first
    // notice is the removal, not an insertion.
    DriveWatch watch(sys.Tables(), &receiver);
    sys.Unmount("/media/u/B");
    ASSERT_TRUE(WaitFor([&] { return !receiver.notices.empty(); }));
    ASSERT_EQ(receiver.notices.size(), 1u);
    EXPECT_EQ(receiver.notices[0].event, SHCNE_DRIVEREMOVED);
    EXPECT_EQ(receiver.notices[0].path, "/media/u/B/");
    // Mounting something new posts its insertion, once.
    sys.Mount("8:17", "/media/u/C");
    ASSERT_TRUE(WaitFor([&] { return receiver.notices.size() == 2; }));
    EXPECT_EQ(receiver.notices[1].event, SHCNE_DRIVEADD);
    EXPECT_EQ(receiver.notices[1].path, "/media/u/C/");
    sys.Unmount("/media/u/A");
    ASSERT_TRUE(WaitFor([&] { return receiver.notices.size() == 3; }));
    EXPECT_EQ(receiver.notices[2].event, SHCNE_DRIVEREMOVED);
    EXPECT_EQ(receiver.notices[2].path, "/media/u/A/");
}

TEST(DriveWatch, OnlyARootWithTheStoreFileHoldsACard)
{
    QTemporaryDir card, other;
    QFile store(card.path() + "/KUVSTORE.DAT");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // The store file is left empty: being a regular file of that name is enough, whatever its
    // content.
    store.close();
    QDir(other.path()).mkdir("KUVSTORE.DAT"); // a folder of that name is no store
    EXPECT_TRUE(HoldsCardStore(card.path() + "/"));
    // The root is accepted with or without its trailing slash.
    EXPECT_TRUE(HoldsCardStore(card.path()));
    EXPECT_FALSE(HoldsCardStore(other.path() + "/"));
    EXPECT_FALSE(HoldsCardStore(card.path() + "/missing/"));
}

// Only changes to the card folder itself count, not those inside or beside it. In the last case a
// folder exists at the path again, so checking that the path exists would miss the removal.
TEST(DriveWatch, ACardFolderThatIsDeletedOrRenamedIsPostedAsRemoved)
{
    test::FakeSystem sys = TwoCards();
    const struct {
        const char* what;
        std::function<bool(QDir& parent)> act;
        bool removed;
    } cases[] = {
        {"recording added inside",
         [](QDir& p) { return QFile(p.filePath("card/new.bin")).open(QIODevice::WriteOnly); },
         false},
        {"sibling folder made", [](QDir& p) { return p.mkdir("other"); }, false},
        {"folder renamed", [](QDir& p) { return p.rename("card", "card-old"); }, true},
        {"folder deleted", [](QDir& p) { return QDir(p.filePath("card")).removeRecursively(); },
         true},
        {"folder replaced by another",
         [](QDir& p) { return p.rename("card", "card-old") && p.mkdir("card"); }, true},
    };
    for (const auto& c : cases) {
        // Every case gets its own parent folder, receiver and watch, so a late notice from one
        // can't be counted in the next.
        QTemporaryDir root;
        QDir parent(root.path());
        ASSERT_TRUE(parent.mkdir("card"));
        const QString card = parent.filePath("card") + "/";
        Receiver receiver;
        DriveWatch watch(sys.Tables(), &receiver);
        watch.WatchFolder(card);
        ASSERT_TRUE(c.act(parent)) << c.what;
        if (c.removed) {
            ASSERT_TRUE(WaitFor([&] { return !receiver.notices.empty(); })) << c.what;
            EXPECT_EQ(receiver.notices[0].event, SHCNE_DRIVEREMOVED);
            EXPECT_EQ(receiver.notices[0].path, card);
        } else {
            // Silence can't be waited for with a condition, so events are processed for half a
            // second before the count is checked.
            QElapsedTimer settle; // long enough for the watch to have spoken
            settle.start();
            while (settle.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The exact count also catches a removal that is posted twice, for instance for a rename
        // followed by a new folder.
        EXPECT_EQ(receiver.notices.size(), c.removed ? 1u : 0u) << c.what;
    }
}

TEST(SelectDriveDlg, OffersRemovableRootsSortedWithTheirOwnPaths)
{
    test::FakeSystem sys = TwoCards();
    SelectDriveDlg dlg(sys.Tables());
    ASSERT_EQ(dlg.driveList()->count(), 2);
    EXPECT_EQ(dlg.driveList()->itemText(0), "/media/u/A/");
    EXPECT_EQ(dlg.size(), QSize(400, 200));
    // Choose the second entry: the path follows the entry, whatever the table's order.
    dlg.driveList()->setCurrentIndex(1);
    // exec() blocks in its own event loop, so the click is queued beforehand and runs once that
    // loop is going.
    QTimer::singleShot(0, [&] { dlg.findChild<QAbstractButton*>("1")->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosenPath(), "/media/u/B/");
    EXPECT_EQ(dlg.chosenLetter(), 1);
    EXPECT_EQ(QueryDiskNumber(dlg.chosenPath(), sys.Tables()), 1);
}

TEST(SelectDriveDlg, OfferedRootIsSelectedAndAnUnknownOneChangesNothing)
{
    test::FakeSystem sys = TwoCards();
    SelectDriveDlg dlg(sys.Tables());
    dlg.SelectRoot("/media/u/B/");
    EXPECT_EQ(dlg.driveList()->currentText(), "/media/u/B/");
    // A root that isn't offered must leave the earlier choice standing, not clear it or fall back
    // to the first entry.
    dlg.SelectRoot("/media/u/GONE/");
    EXPECT_EQ(dlg.driveList()->currentText(), "/media/u/B/");
}

TEST(SelectDriveDlg, ClosesItselfAsCancelledWithoutRemovableDrives)
{
    test::FakeSystem sys;
    sys.AddSystemDisk();
    SelectDriveDlg dlg(sys.Tables());
    // No click is queued here: exec() has to return by itself, or the test would hang.
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(dlg.chosenPath().isEmpty());
    EXPECT_EQ(dlg.chosenLetter(), -1);
}

TEST(SelectDriveDlg, DroppingDownReadsTheDrivesAgain)
{
    test::FakeSystem sys = TwoCards();
    SelectDriveDlg dlg(sys.Tables());
    // The third drive is added after the dialog was built, so only a fresh read on opening the
    // list can find it.
    sys.AddDisk("sdd", "8:48", "pci0/usb3", true);
    sys.AddPartition("sdd", "sdd1", "8:49");
    sys.Mount("8:49", "/media/u/0NEW");
    dlg.show();
    dlg.driveList()->showPopup();
    dlg.driveList()->hidePopup();
    ASSERT_EQ(dlg.driveList()->count(), 3);
    // The digit 0 sorts before A, which puts the new drive in row 0, and that row is the current
    // one after the reread.
    EXPECT_EQ(dlg.driveList()->itemText(0), "/media/u/0NEW/");
    EXPECT_EQ(dlg.driveList()->currentIndex(), 0);
}

} // namespace
} // namespace tovra
