// The main window's card handling on a real card made by the card tool, through the real
// container library: listing, the kind tick boxes, clicks, the drive dialog over a fake
// system table, and pulling the card.
#include "app/dunixdlg.h"
#include "support/democard.h"
#include "support/fakesystem.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class CatalogueWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { card = new QString(test::DemoCard()); }
    static void TearDownTestSuite() { delete card; }

    void SetUp() override
    {
        ASSERT_FALSE(card->isEmpty()) << "the card tool could not make the demo card";
        dlg = std::make_unique<CDunixDlg>(
            Folders{test::ProgramDir() + "/", working.path() + "/", settings.path() + "/"});
        dlg->setNotify([this](const QString& t, const QString& m, int, int) {
            notices << t + ": " + m;
            return 1;
        });
        dlg->OnInitDialog();
        dlg->show();
    }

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

    static QString* card;
    QTemporaryDir working, settings;
    std::unique_ptr<CDunixDlg> dlg;
    QStringList notices;
};

QString* CatalogueWindow::card = nullptr;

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
    sys.AddSystemDisk();
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    sys.AddDisk("sdc", "8:32", "pci0/usb2", true);
    sys.AddPartition("sdc", "sdc1", "8:33");
    sys.Mount("8:17", *card);
    sys.Mount("8:33", "/media/u/OTHER");
    // The library finds the card by its disk number through the same tables.
    qputenv("TOVRA_MOUNTINFO", sys.MountinfoPath().toUtf8());
    qputenv("TOVRA_SYS_CLASS_BLOCK", sys.SysClassBlockPath().toUtf8());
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

    // Another drive goes: nothing changes.
    sys.Unmount("/media/u/OTHER");
    QTest::qWait(300);
    EXPECT_EQ(Dates().size(), 2);
    // The chosen card goes: the lists and the catalogue empty.
    sys.Unmount(*card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dates().isEmpty(); }, 5000));
    EXPECT_TRUE(Dates().isEmpty());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(dlg->catalogue().filled, 0);
    EXPECT_EQ(dlg->selectedDateRow(), 0);
    qunsetenv("TOVRA_MOUNTINFO");
    qunsetenv("TOVRA_SYS_CLASS_BLOCK");
}

TEST_F(CatalogueWindow, TooMuchFreeSpaceIsNotACard)
{
    test::FakeSystem sys;
    sys.AddSystemDisk();
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    sys.Mount("8:17", *card);
    qputenv("TOVRA_MOUNTINFO", sys.MountinfoPath().toUtf8());
    qputenv("TOVRA_SYS_CLASS_BLOCK", sys.SysClassBlockPath().toUtf8());
    dlg->setSystemTables(sys.Tables());
    dlg->setFreeSpaceProbe([](const QString&) { return uint64_t(300) * 1048576; });
    QTimer::singleShot(100, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->findChild<QAbstractButton*>("1")->click();
    });
    dlg->ChooseDrive();
    EXPECT_EQ(dlg->diskNumber(), 1);
    EXPECT_TRUE(Dates().isEmpty());
    qunsetenv("TOVRA_MOUNTINFO");
    qunsetenv("TOVRA_SYS_CLASS_BLOCK");
}

} // namespace
} // namespace tovra
