// A small fake of the system tables the drive code reads: a block-device folder laid out
// like /sys/class/block (links into a devices tree, "dev", "partition" and "removable"
// files) and a mount table in the format of /proc/self/mountinfo.
#pragma once

#include "base/disks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace tovra::test
{

class FakeSystem
{
public:
    FakeSystem()
    {
        QDir(m_dir.path()).mkpath("sys/class/block");
        QDir(m_dir.path()).mkpath("sys/devices");
        Write("mountinfo", "");
    }

    // A whole disk on a bus ("virtio", "pci0/usb1", "mmc0"), with its removable flag.
    void AddDisk(const QString& name, const QString& dev, const QString& bus, bool removable)
    {
        const QString dir = "sys/devices/" + bus + "/" + name;
        QDir(m_dir.path()).mkpath(dir);
        Write(dir + "/dev", dev + "\n");
        Write(dir + "/removable", removable ? "1\n" : "0\n");
        QFile::link(m_dir.path() + "/" + dir, m_dir.path() + "/sys/class/block/" + name);
        m_bus[name] = bus;
    }
    void AddPartition(const QString& disk, const QString& name, const QString& dev)
    {
        const QString dir = "sys/devices/" + m_bus.value(disk) + "/" + disk + "/" + name;
        QDir(m_dir.path()).mkpath(dir);
        Write(dir + "/dev", dev + "\n");
        Write(dir + "/partition", "1\n");
        QFile::link(m_dir.path() + "/" + dir, m_dir.path() + "/sys/class/block/" + name);
    }
    // Mounts the device dev ("8:17") at the folder root. Blanks are escaped as the kernel does.
    void Mount(const QString& dev, QString root)
    {
        root.replace(" ", "\\040");
        m_mounts +=
            QString("%1 1 %2 / %3 rw,relatime - vfat /dev/x rw\n").arg(++m_id).arg(dev, root);
        Write("mountinfo", m_mounts);
    }
    void Unmount(const QString& root)
    {
        QStringList kept;
        for (const QString& line : m_mounts.split('\n', Qt::SkipEmptyParts))
            if (line.section(' ', 4, 4) != root)
                kept << line + "\n";
        m_mounts = kept.join("");
        Write("mountinfo", m_mounts);
    }

    tovra::base::SystemTables Tables() const
    {
        tovra::base::SystemTables t;
        t.mountinfo = (m_dir.path() + "/mountinfo").toStdString();
        t.sysClassBlock = (m_dir.path() + "/sys/class/block").toStdString();
        return t;
    }
    QString MountinfoPath() const { return m_dir.path() + "/mountinfo"; }
    QString SysClassBlockPath() const { return m_dir.path() + "/sys/class/block"; }

    // The usual machine: a system disk vda holding "/".
    void AddSystemDisk()
    {
        AddDisk("vda", "254:0", "virtio0", false);
        AddPartition("vda", "vda1", "254:1");
        Mount("254:1", "/");
    }
    // The machine the drive tests plug cards into: the system disk and two USB card readers,
    // sdb with the partition sdb1 ("8:17") and sdc with sdc1 ("8:33"), nothing of them mounted.
    void AddSystemDiskAndTwoReaders()
    {
        AddSystemDisk();
        AddDisk("sdb", "8:16", "pci0/usb1", true);
        AddPartition("sdb", "sdb1", "8:17");
        AddDisk("sdc", "8:32", "pci0/usb2", true);
        AddPartition("sdc", "sdc1", "8:33");
    }

    // Points this process's disk code at the fake tables (the card library reads them from
    // the environment) until the returned guard goes.
    class ProcessTables
    {
    public:
        explicit ProcessTables(const FakeSystem& system)
        {
            qputenv("TOVRA_MOUNTINFO", system.MountinfoPath().toLocal8Bit());
            qputenv("TOVRA_SYS_CLASS_BLOCK", system.SysClassBlockPath().toLocal8Bit());
        }
        ~ProcessTables()
        {
            qunsetenv("TOVRA_MOUNTINFO");
            qunsetenv("TOVRA_SYS_CLASS_BLOCK");
        }
        ProcessTables(const ProcessTables&) = delete;
        ProcessTables& operator=(const ProcessTables&) = delete;
    };

private:
    void Write(const QString& rel, const QString& text)
    {
        QFile f(m_dir.path() + "/" + rel);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_mounts;
    int m_id = 20;
    QHash<QString, QString> m_bus;
};

} // namespace tovra::test
