// Mounted file systems and the disks under them, shared by the viewer and the container
// library so that both number disks the same way: the disk that holds "/" is 0 and the
// other whole disks follow in name order from 1. Plain C++, no Qt.
//
// Everything is read from two system tables, the mount table (/proc/self/mountinfo) and
// the block-device folder (/sys/class/block), whose paths can be pointed elsewhere; tests
// lay out small fake tables, so no test needs real removable hardware or root.
#pragma once

#include <string>
#include <vector>

namespace tovra::base
{

struct SystemTables {
    std::string mountinfo = "/proc/self/mountinfo";
    std::string sysClassBlock = "/sys/class/block";

    // The real tables, unless TOVRA_MOUNTINFO or TOVRA_SYS_CLASS_BLOCK name others.
    static SystemTables FromEnvironment();
};

struct Mount {
    std::string root;      // the mount point, ending in '/'
    std::string partition; // block device name, e.g. "sdb1" (empty when not a block device)
    std::string disk;      // the whole disk under it, e.g. "sdb"
    bool removable = false;
    int diskNumber = -1;
};

// Every mounted file system, in mount-table order.
std::vector<Mount> ListMounts(const SystemTables& tables);
// The mounted file systems on removable disks, in mount-table order.
std::vector<Mount> RemovableMounts(const SystemTables& tables);
// The number of the disk under a mount root ("/media/card" or "/media/card/"); -1 when the
// root is not mounted or not on a block device.
int DiskNumberOfRoot(const std::string& root, const SystemTables& tables);
// The first mount root on a disk, "" when no file system of that disk is mounted.
std::string RootOfDisk(int diskNumber, const SystemTables& tables);
// Every mount root on a disk, in mount-table order.
std::vector<std::string> RootsOfDisk(int diskNumber, const SystemTables& tables);

} // namespace tovra::base
