/*
 * Joins the mount table to the block-device folder by their shared "major:minor" key and gives
 * each mount its partition, whole disk, removable flag and disk number. ListMounts() does the
 * joining; the lookups by root, by number and by removability filter a fresh call of it. Nothing
 * is cached, so a disk number holds only while the set of block devices and the disk under "/"
 * stay the same. A table that cannot be opened adds no entries instead of raising an error.
 */
#include "base/disks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace tovra::base
{
namespace
{

// A file that cannot be opened gives "", which callers treat as no answer.
std::string ReadFirstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Mount points in the mount table escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
            // \040 is read as octal 40, that is 32, a blank; i += 3 passes the digits and the
            // loop's own step the backslash.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Gives "/media/card" and "/media/card/" one spelling, so roots can be compared as plain text.
std::string WithSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

struct BlockDevice {
    std::string disk;
    bool isPartition = false;
    bool removable = false;
};

// Searching back from position 0 can match only at the start, so these are prefix tests. Mounts on
// such devices end up with disk number -1.
bool Ignored(const std::string& name)
{
    return name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0;
}

// Block devices by "major:minor".
std::map<std::string, std::pair<std::string, BlockDevice>> ReadBlockDevices(const SystemTables& t)
{
    std::map<std::string, std::pair<std::string, BlockDevice>> byDev;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(t.sysClassBlock, ec)) {
        const std::string name = e.path().filename().string();
        const std::string dev = ReadFirstLine(e.path() / "dev");
        if (dev.empty() || Ignored(name))
            continue;
        BlockDevice b;
        b.isPartition = fs::exists(e.path() / "partition", ec);
        const fs::path real = fs::weakly_canonical(e.path(), ec);
        // The entries are links into the device tree, where a partition's folder lies in its
        // disk's: .../block/sdb/sdb1 gives "sdb".
        b.disk = b.isPartition ? real.parent_path().filename().string() : name;
        const fs::path diskEntry = fs::path(t.sysClassBlock) / b.disk;
        const std::string diskReal = fs::weakly_canonical(diskEntry, ec).string();
        // The flag alone is not enough: a USB hard disk can report 0 there, so the bus in the
        // resolved path counts too.
        b.removable = ReadFirstLine(diskEntry / "removable") == "1" ||
                      diskReal.find("/usb") != std::string::npos ||
                      diskReal.find("/mmc") != std::string::npos;
        byDev[dev] = {name, b};
    }
    return byDev;
}

struct RawMount {
    std::string dev;
    std::string root;
};

std::vector<RawMount> ReadMountTable(const SystemTables& t)
{
    std::vector<RawMount> mounts;
    std::ifstream in(t.mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, fsRoot, mountPoint;
        // Fields go by position: the third is "major:minor", the fourth the part of the file
        // system that is mounted, the fifth the mount point.
        if (!(fields >> id >> parent >> dev >> fsRoot >> mountPoint))
            continue;
        if (fsRoot != "/")
            continue; // a bind mount of a sub-folder is not a drive's root
        mounts.push_back({dev, WithSlash(Unescape(mountPoint))});
    }
    return mounts;
}

} // namespace

SystemTables SystemTables::FromEnvironment()
{
    SystemTables t;
    if (const char* m = std::getenv("TOVRA_MOUNTINFO"))
        t.mountinfo = m;
    if (const char* b = std::getenv("TOVRA_SYS_CLASS_BLOCK"))
        t.sysClassBlock = b;
    return t;
}

std::vector<Mount> ListMounts(const SystemTables& tables)
{
    const auto devices = ReadBlockDevices(tables);
    const auto raw = ReadMountTable(tables);

    // Whole disks in name order; the one holding "/" comes first as disk 0.
    std::vector<std::string> disks;
    std::string rootDisk;
    for (const auto& [dev, entry] : devices) {
        // Disks without a mount are collected too, so mounting a card does not shift the numbers.
        if (std::find(disks.begin(), disks.end(), entry.second.disk) == disks.end())
            disks.push_back(entry.second.disk);
    }
    for (const RawMount& r : raw) {
        auto it = devices.find(r.dev);
        if (r.root == "/" && it != devices.end())
            rootDisk = it->second.second.disk;
    }
    std::sort(disks.begin(), disks.end());
    std::map<std::string, int> numbers;
    int next = 1;
    // With nvme0n1, sda and sdb and "/" on sda, the numbers are 1, 0 and 2. When no known disk
    // holds "/", number 0 stays unused.
    for (const std::string& d : disks)
        numbers[d] = d == rootDisk ? 0 : next++;

    std::vector<Mount> mounts;
    for (const RawMount& r : raw) {
        Mount m;
        m.root = r.root;
        auto it = devices.find(r.dev);
        // A tmpfs and the like have no entry here and keep the default number -1.
        if (it != devices.end()) {
            m.partition = it->second.first;
            m.disk = it->second.second.disk;
            m.removable = it->second.second.removable;
            m.diskNumber = numbers[m.disk];
        }
        mounts.push_back(m);
    }
    return mounts;
}

std::vector<Mount> RemovableMounts(const SystemTables& tables)
{
    std::vector<Mount> out;
    for (const Mount& m : ListMounts(tables))
        if (m.removable && m.diskNumber >= 0)
            out.push_back(m);
    return out;
}

int DiskNumberOfRoot(const std::string& root, const SystemTables& tables)
{
    const std::string wanted = WithSlash(root);
    int number = -1;
    for (const Mount& m : ListMounts(tables))
        if (m.root == wanted)
            number = m.diskNumber; // the last mount on a point is the one in effect
    return number;
}

std::string RootOfDisk(int diskNumber, const SystemTables& tables)
{
    const auto roots = RootsOfDisk(diskNumber, tables);
    return roots.empty() ? std::string() : roots.front();
}

std::vector<std::string> RootsOfDisk(int diskNumber, const SystemTables& tables)
{
    std::vector<std::string> roots;
    // -1 marks mounts without a known block device; without this test, asking for -1 would return
    // all of those.
    if (diskNumber < 0)
        return roots;
    for (const Mount& m : ListMounts(tables))
        if (m.diskNumber == diskNumber)
            roots.push_back(m.root);
    return roots;
}

} // namespace tovra::base
