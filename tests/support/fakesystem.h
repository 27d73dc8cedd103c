// A small fake of the system tables the drive code reads: a block-device folder laid out
// like /sys/class/block (links into a devices tree, "dev", "partition" and "removable"
// files) and a mount table in the format of /proc/self/mountinfo.
#pragma once

#include "disks.h"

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

    kuvdisk::SystemTables Tables() const
    {
        kuvdisk::SystemTables t;
        t.mountinfo = (m_dir.path() + "/mountinfo").toStdString();
        t.sysClassBlock = (m_dir.path() + "/sys/class/block").toStdString();
        return t;
    }
    QString MountinfoPath() const { return m_dir.path() + "/mountinfo"; }
    QString SysClassBlockPath() const { return m_dir.path() + "/sys/class/block"; }

    // The usual machine: a system disk vda holding "/", and a USB card reader sdb.
    void AddSystemDisk()
    {
        AddDisk("vda", "254:0", "virtio0", false);
        AddPartition("vda", "vda1", "254:1");
        Mount("254:1", "/");
    }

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
