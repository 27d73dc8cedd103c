/*
 * Tells a receiver, through posted WM_DRIVE_NOTIFY messages, when mount roots come and go and when
 * one chosen folder vanishes. A change of the mount table leads to Check, which compares a fresh
 * set of roots with the one kept from last time; the constructor takes the first set, so roots
 * already mounted are not announced. The chosen folder is followed separately, by its device and
 * inode.
 */
#include "catalogue/drivewatch.h"

#include "skin/privatemessage.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra
{

DriveWatch::DriveWatch(base::SystemTables tables, QObject* receiver, QObject* parent)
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
                // The text read here is dropped; Check reads the table afresh through ListMounts.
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
    for (const base::Mount& m : base::ListMounts(m_tables))
        roots.insert(QString::fromStdString(m.root));
    return roots;
}

namespace
{

QString WithoutSlash(const QString& root)
{
    QString path = root;
    // "/media/user/CARD/" becomes "/media/user/CARD", while "/" stays. With the slash left on,
    // QFileInfo would give the folder itself as its parent.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool StatFolder(const QString& path, quint64& device, quint64& inode)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

} // namespace

void DriveWatch::WatchFolder(const QString& root)
{
    // CheckFolder calls this from the watcher's own signal, so the watcher must outlive the call.
    if (m_folderWatcher)
        m_folderWatcher->deleteLater();
    m_folderWatcher = nullptr;
    m_folder.clear();
    const QString path = WithoutSlash(root);
    if (root.isEmpty() || !StatFolder(path, m_folderDevice, m_folderInode))
        return;
    m_folder = root;
    // The folder itself tells of its deletion; a rename shows only in the folder above.
    QStringList watched{path};
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path)
        watched << parent;
    m_folderWatcher = new QFileSystemWatcher(watched, this);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &DriveWatch::CheckFolder);
}

void DriveWatch::CheckFolder()
{
    if (m_folder.isEmpty())
        return;
    quint64 device = 0;
    quint64 inode = 0;
    // An unmounted card can leave its mount point behind as a plain folder; the path still exists,
    // but device or inode differ, so it counts as gone.
    if (StatFolder(WithoutSlash(m_folder), device, inode) && device == m_folderDevice &&
        inode == m_folderInode)
        return;
    // Copied first because WatchFolder clears m_folder. Ending the watch before posting means a
    // loss is reported once.
    const QString gone = m_folder;
    WatchFolder({});
    PostPrivateMessage(m_receiver, WM_DRIVE_NOTIFY, 0, SHCNE_DRIVEREMOVED, gone);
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
    // Replaced only after both comparisons: going from {A, B} to {B, C} posts A removed, then C
    // added.
    m_roots = now;
}

} // namespace tovra
