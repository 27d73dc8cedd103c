// Watches the mount table and tells the main window when a root is mounted or goes away,
// as a WM_DRIVE_NOTIFY private message with the insertion or removal event and the root's
// path. The real table is watched through the kernel's change notification on it (no
// polling); a plain file (a test's table) is watched for writes. A card opened
// as a folder is watched the same way: when the folder is deleted or renamed, its path is
// posted as a removal.
#pragma once

#include "base/disks.h"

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
    DriveWatch(base::SystemTables tables, QObject* receiver, QObject* parent = nullptr);
    ~DriveWatch() override;

    // Compares the table with the last reading and posts one message per removed root, then
    // one per newly mounted root.
    void Check();

    // Watches a card folder (its text as the window keeps it, ending in '/'); an empty
    // text stops watching. The folder counts as gone once its path no longer leads to the
    // same folder.
    void WatchFolder(const QString& root);
    const QString& watchedFolder() const { return m_folder; }
    void CheckFolder();

private:
    QSet<QString> ReadRoots() const;

    base::SystemTables m_tables;
    QPointer<QObject> m_receiver;
    QSet<QString> m_roots;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;

    QString m_folder;
    QFileSystemWatcher* m_folderWatcher = nullptr;
    quint64 m_folderDevice = 0;
    quint64 m_folderInode = 0;
};

} // namespace tovra
