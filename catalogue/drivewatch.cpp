#include "catalogue/drivewatch.h"

#include "skin/privatemessage.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace tovra
{

DriveWatch::DriveWatch(kuvdisk::SystemTables tables, QObject* receiver, QObject* parent)
    : QObject(parent), m_tables(std::move(tables)), m_receiver(receiver)
{
    m_roots = ReadRoots();
    const QString path = QString::fromStdString(m_tables.mountinfo);
    if (path.startsWith("/proc/")) {
        // The kernel flags the mount table as changed through poll's exceptional condition.
        m_fd = ::open(m_tables.mountinfo.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0) {
            m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] {
                char buffer[4096];
                ::lseek(m_fd, 0, SEEK_SET);
                while (::read(m_fd, buffer, sizeof buffer) > 0) {
                }
                Check();
            });
        }
    } else {
        m_watcher = new QFileSystemWatcher({path}, this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this, path] {
            if (!m_watcher->files().contains(path))
                m_watcher->addPath(path); // replaced by a rename: watch the new file
            Check();
        });
    }
}

DriveWatch::~DriveWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QSet<QString> DriveWatch::ReadRoots() const
{
    QSet<QString> roots;
    for (const kuvdisk::Mount& m : kuvdisk::ListMounts(m_tables))
        roots.insert(QString::fromStdString(m.root));
    return roots;
}

void DriveWatch::Check()
{
    const QSet<QString> now = ReadRoots();
    for (const QString& root : std::as_const(m_roots))
        if (!now.contains(root))
            PostPrivateMessage(m_receiver, WM_DRIVE_NOTIFY, 0, SHCNE_DRIVEREMOVED, root);
    for (const QString& root : now)
        if (!m_roots.contains(root))
            PostPrivateMessage(m_receiver, WM_DRIVE_NOTIFY, 0, SHCNE_DRIVEADD, root);
    m_roots = now;
}

} // namespace tovra
