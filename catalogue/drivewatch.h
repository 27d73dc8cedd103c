// Watches the mount table and tells the main window when a root is mounted or goes away,
// as a WM_DRIVE_NOTIFY private message with the insertion or removal event and the root's
// path. The real table is watched through the kernel's change notification on it (no
// polling); a plain file (a test's table) is watched for writes.
#pragma once

#include "disks.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace tovra
{

inline constexpr long SHCNE_DRIVEREMOVED = 0x80;
inline constexpr long SHCNE_DRIVEADD = 0x100;

class DriveWatch : public QObject
{
    Q_OBJECT
public:
    DriveWatch(kuvdisk::SystemTables tables, QObject* receiver, QObject* parent = nullptr);
    ~DriveWatch() override;

    // Compares the table with the last reading and posts one message per removed root, then
    // one per newly mounted root.
    void Check();

private:
    QSet<QString> ReadRoots() const;

    kuvdisk::SystemTables m_tables;
    QPointer<QObject> m_receiver;
    QSet<QString> m_roots;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace tovra
