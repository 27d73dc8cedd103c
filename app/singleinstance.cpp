#include "app/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.window=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcWindow, "tovra.window", QtCriticalMsg)
}
namespace
{

constexpr char kRaiseRequest[] = "raise";
constexpr char kCardRequest[] = "card ";
constexpr off_t kMarkerSize = 1024;

// A folder that only this user can enter: not a link, owned by us, no access for others.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {
    };
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string ExecutableOf(const std::string& procLink)
{
    char buffer[4096];
    const ssize_t n = readlink(procLink.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    // A program replaced on disk while it runs (a rebuild) still counts as itself.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() &&
        exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

} // namespace

QString InstanceFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QByteArray viewer = QFile::encodeName(cache) + "/tovra-viewer";
    const QByteArray own = viewer + "/run";
    QDir().mkpath(QFile::decodeName(viewer));
    if (mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Neither folder may be a link or someone else's: either would put the lock and the
    // socket where another user decides.
    struct stat st {
    };
    if (lstat(viewer.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    // The server's socket file and the lock go with the viewer.
    if (m_server)
        m_server->close();
    m_lock.reset();
}

QString SingleInstance::ServerPath() const
{
    return m_folder + "/" + kInstanceName;
}

QString SingleInstance::LockPath() const
{
    return m_folder + "/" + kInstanceName + ".lock";
}

bool SingleInstance::TryBecomeFirst()
{
    if (m_folder.isEmpty()) {
        qCWarning(lcWindow, "single instance: no private runtime folder ");
        return true; // nothing to share a lock through: this viewer runs on its own
    }
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock whose process has died is taken over by QLockFile itself; age never counts.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // We hold the lock, so any socket file there is a dead viewer's.
    QLocalServer::removeServer(ServerPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine())
                    return;
                const QByteArray line = s->readLine().trimmed();
                s->disconnectFromServer();
                // The request runs from the event loop, after this slot: what it opens (a
                // card's message box) runs an event loop of its own, in which the socket
                // can end and be deleted, so nothing here may touch it afterwards.
                QMetaObject::invokeMethod(
                    this, [this, line] { OnRequest(line); }, Qt::QueuedConnection);
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (!m_server->listen(ServerPath()))
        qCWarning(lcWindow, "single instance: cannot listen (%s) ",
                  qPrintable(m_server->errorString()));
    return true;
}

void SingleInstance::OnRequest(const QByteArray& line)
{
    if (line == kRaiseRequest) {
        Q_EMIT raiseRequested();
    } else if (line.startsWith(kCardRequest)) {
        const QString folder = QString::fromUtf8(
            QByteArray::fromBase64(line.mid(static_cast<int>(sizeof kCardRequest) - 1)));
        Q_EMIT raiseRequested();
        if (!folder.isEmpty())
            Q_EMIT cardFolderRequested(folder);
    }
}

bool SingleInstance::HandOver(const QString& cardFolder, int timeoutMs) const
{
    // The path travels encoded, so no character of it can end or change the request.
    const QByteArray request =
        cardFolder.isEmpty()
            ? QByteArray(kRaiseRequest) + "\n"
            : QByteArray(kCardRequest) + QDir(cardFolder).absolutePath().toUtf8().toBase64() + "\n";
    // The first viewer may hold the lock but not listen yet: try for a while.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(ServerPath());
        if (socket.waitForConnected(500)) {
            socket.write(request);
            socket.waitForBytesWritten(500);
            socket.waitForDisconnected(500);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

QString InstanceMarker::DefaultPath()
{
    const QString folder = InstanceFolder();
    return folder.isEmpty() ? QString() : folder + "/Dunix Viewer";
}

bool InstanceMarker::IsViewerProcess(long pid)
{
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return false;
    const std::string other = ExecutableOf("/proc/" + std::to_string(pid) + "/exe");
    return !other.empty() && other == ExecutableOf("/proc/self/exe");
}

InstanceMarker::InstanceMarker(const QString& path) : m_path(path)
{
    if (path.isEmpty())
        return; // the marker cannot be made at all: start goes on
    const QByteArray file = QFile::encodeName(path);
    int fd = open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool created = fd >= 0;
    if (!created && errno == EEXIST)
        fd = open(file.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    long pid = 0;
    if (!created && pread(fd, &pid, sizeof pid, 0) != static_cast<ssize_t>(sizeof pid))
        pid = 0;
    if (pid > 0 && pid != getpid() && IsViewerProcess(pid)) {
        m_heldByAnother = true;
    } else {
        // Ours now, also when a process that died or is no viewer left it behind.
        pid = getpid();
        m_owned = ftruncate(fd, kMarkerSize) == 0 &&
                  pwrite(fd, &pid, sizeof pid, 0) == static_cast<ssize_t>(sizeof pid);
    }
    close(fd);
}

InstanceMarker::~InstanceMarker()
{
    if (m_owned)
        unlink(QFile::encodeName(m_path).constData());
}

bool InstanceMarker::PlantForTest(const QString& path, long pid)
{
    const QByteArray file = QFile::encodeName(path);
    unlink(file.constData());
    const int fd = open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, kMarkerSize) == 0 &&
                    pwrite(fd, &pid, sizeof pid, 0) == static_cast<ssize_t>(sizeof pid);
    close(fd);
    return ok;
}

} // namespace tovra
