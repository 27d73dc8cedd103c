#include "app/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tovra
{
namespace
{
constexpr char kRaiseRequest[] = "raise\n";
constexpr std::size_t kMarkerSize = 1024;
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath()
{
    return QDir::tempPath() + "/" + kInstanceName + ".lock";
}

bool SingleInstance::TryBecomeFirst()
{
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock whose process has died is taken over by QLockFile itself; age never counts.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // We hold the lock, so any socket file there is a dead viewer's.
    QLocalServer::removeServer(kInstanceName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("raise"))
                    Q_EMIT raiseRequested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (!m_server->listen(kInstanceName))
        std::printf("single instance: cannot listen (%s) \n", qPrintable(m_server->errorString()));
    return true;
}

bool SingleInstance::AskFirstToRaise(int timeoutMs)
{
    // The first viewer may hold the lock but not listen yet: try for a while.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(kInstanceName);
        if (socket.waitForConnected(500)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(500);
            socket.waitForDisconnected(500);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

InstanceMarker::InstanceMarker(const char* name) : m_name(name)
{
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    bool created = fd >= 0;
    if (!created && errno == EEXIST)
        fd = shm_open(name, O_RDWR, 0600);
    if (fd < 0)
        return; // the marker cannot be made at all: start goes on
    if (created && ftruncate(fd, kMarkerSize) != 0) {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, kMarkerSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return;
    auto* pid = static_cast<long*>(map);
    if (!created && *pid > 0 && *pid != getpid() && (kill(*pid, 0) == 0 || errno == EPERM)) {
        m_heldByAnother = true;
    } else {
        *pid = getpid(); // ours now, also when a dead process left it behind
        m_owned = true;
    }
    munmap(map, kMarkerSize);
}

InstanceMarker::~InstanceMarker()
{
    if (m_owned)
        shm_unlink(m_name.c_str());
}

bool InstanceMarker::PlantForTest(const char* name, long pid)
{
    shm_unlink(name);
    const int fd = shm_open(name, O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const bool ok =
        ftruncate(fd, kMarkerSize) == 0 && pwrite(fd, &pid, sizeof pid, 0) == sizeof pid;
    close(fd);
    return ok;
}

void InstanceMarker::RemoveForTest(const char* name)
{
    shm_unlink(name);
}

} // namespace tovra
