/*
 * Builds made-up disk and mount tables and checks the numbers and mount roots that the base
 * library draws from them. Disks and partitions are added by name and device number, then a mount
 * ties a device number to a folder. A lookup goes from folder to device to whole disk, and
 * RootOfDisk goes back the other way. The disk holding "/" has number 0.
 */
#include "support/fakesystem.h"

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::FakeSystem;

TEST(Disks, SystemDiskIsZeroAndOthersFollowInNameOrder)
{
    // The disks go in as sdc, sdb, mmcblk0, yet are numbered by name: mmcblk0 is 1, sdb 2 and sdc
    // 3.
    FakeSystem sys;
    sys.AddDisk("sdc", "8:32", "pci0/usb2", true);
    sys.AddPartition("sdc", "sdc1", "8:33");
    sys.AddDisk("sdb", "8:16", "pci0/usb1", true);
    sys.AddPartition("sdb", "sdb1", "8:17");
    sys.AddDisk("mmcblk0", "179:0", "mmc0", false);
    sys.AddPartition("mmcblk0", "mmcblk0p1", "179:1");
    sys.AddDisk("loop0", "7:0", "virtual", false); // never numbered
    sys.AddSystemDisk();                           // vda holds "/"
    sys.Mount("8:17", "/media/u/CARD B");
    sys.Mount("8:33", "/media/u/CARD C");
    sys.Mount("179:1", "/media/u/SD");

    const auto t = sys.Tables();
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/", t), 0);
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/u/SD/", t), 1);     // mmcblk0
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/u/CARD B", t), 2);  // sdb, blank unescaped
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/u/CARD C/", t), 3); // sdc
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/u/nothing/", t), -1);
    EXPECT_EQ(tovra::base::RootOfDisk(2, t), "/media/u/CARD B/");
    EXPECT_EQ(tovra::base::RootOfDisk(9, t), "");
    EXPECT_EQ(tovra::base::RootOfDisk(-1, t), "");

    // The mmc card counts as removable by its bus even with the flag off.
    std::vector<std::string> removable;
    for (const auto& m : tovra::base::RemovableMounts(t))
        removable.push_back(m.root);
    EXPECT_EQ(removable,
              (std::vector<std::string>{"/media/u/CARD B/", "/media/u/CARD C/", "/media/u/SD/"}));
}

// Both partitions lie on sda, so /media/stick shares number 0 with "/" even though the disk is
// flagged removable.
TEST(Disks, RemovableDiskHoldingTheRootIsDiskZero)
{
    FakeSystem sys;
    sys.AddDisk("sda", "8:0", "pci0/usb1", true);
    sys.AddPartition("sda", "sda1", "8:1");
    sys.AddPartition("sda", "sda2", "8:2");
    sys.Mount("8:1", "/");
    sys.Mount("8:2", "/media/stick");
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/stick/", sys.Tables()), 0);
}

TEST(Disks, MissingOrGarbledTablesGiveNothing)
{
    tovra::base::SystemTables t;
    t.mountinfo = "/nonexistent/mountinfo";
    t.sysClassBlock = "/nonexistent/block";
    EXPECT_TRUE(tovra::base::ListMounts(t).empty());
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/", t), -1);

    FakeSystem sys;
    sys.AddSystemDisk();
    // Appending keeps the good line for "/" in front of the bad ones. The ghost line is well
    // formed, but no disk was added with 8:99.
    QFile f(sys.MountinfoPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("garbage\n\n 1 2\n99 1 8:99 / /media/ghost rw - vfat x rw\n");
    f.close();
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/media/ghost", sys.Tables()), -1);
    EXPECT_EQ(tovra::base::DiskNumberOfRoot("/", sys.Tables()), 0);
}

} // namespace
} // namespace tovra
