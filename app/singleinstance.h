// Only one viewer runs at a time. The first instance holds a lock file and a local server
// named "Tovra.Dunix"; a later start finds the lock, asks the first to raise its window,
// and ends. A lock or socket left behind by a viewer that died does not block a start.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace tovra
{

inline constexpr char kInstanceName[] = "Tovra.Dunix";

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one viewer.
    bool TryBecomeFirst();
    // From a later start: asks the running viewer to raise its window. True when it answered.
    static bool AskFirstToRaise(int timeoutMs = 3000);

Q_SIGNALS:
    // UI thread: another start asked this viewer to come to the front.
    void raiseRequested();

private:
    static QString LockPath();
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// The marker "Dunix Viewer": a named shared segment whose existence says that a viewer
// runs. It holds the creator's process id, so a marker left by a process that died is
// taken over instead of blocking the start.
class InstanceMarker
{
public:
    explicit InstanceMarker(const char* name = "/Dunix Viewer");
    ~InstanceMarker();
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    // True when a living process other than this one created the marker.
    bool HeldByAnother() const { return m_heldByAnother; }
    // For tests: creates the marker as if the process pid had made it.
    static bool PlantForTest(const char* name, long pid);
    static void RemoveForTest(const char* name);

private:
    std::string m_name;
    bool m_owned = false;
    bool m_heldByAnother = false;
};

} // namespace tovra
