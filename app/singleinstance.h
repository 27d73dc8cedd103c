// One viewer per user. The first instance holds a lock file and a local server named
// "Tovra.Dunix" in the user's own runtime folder; a later start of the same user finds the
// lock, hands its start over to the first (raise the window, and open the card folder it
// was given), and ends. Other users, and other sessions with their own runtime folder,
// run their own viewer. A lock or socket left behind by a viewer that died does not block
// a start.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace tovra
{

inline constexpr char kInstanceName[] = "Tovra.Dunix";

// The folder that holds the lock, the local server and the marker: the user's runtime
// folder ($XDG_RUNTIME_DIR), or, when that is unset or not private, the folder "run" (0700)
// in the viewer's folder of the user's cache folder (~/.cache/tovra-viewer/run): never a
// name in a shared folder, which another user could make first. Empty when no private
// folder can be had.
QString InstanceFolder();

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString folder = InstanceFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one viewer of the folder's user.
    bool TryBecomeFirst();
    // From a later start: asks the running viewer to raise its window and, when cardFolder
    // is not empty, to open that card folder. True when it answered.
    bool HandOver(const QString& cardFolder = {}, int timeoutMs = 3000) const;

    QString ServerPath() const;
    QString LockPath() const;

Q_SIGNALS:
    // UI thread: another start asked this viewer to come to the front.
    void raiseRequested();
    // UI thread: another start was given this card folder (an absolute path).
    void cardFolderRequested(const QString& folder);

private:
    void OnRequest(const QByteArray& line);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// The marker "Dunix Viewer": a small file in the instance folder whose existence says that
// a viewer runs. It holds the creator's process id, so a marker left by a process that
// died, or whose id now belongs to a program that is not a viewer, is taken over instead
// of blocking the start. It is removed when its owner ends.
class InstanceMarker
{
public:
    static QString DefaultPath();

    explicit InstanceMarker(const QString& path = DefaultPath());
    ~InstanceMarker();
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    // True when a living viewer process other than this one created the marker.
    bool HeldByAnother() const { return m_heldByAnother; }
    // True when the process runs the same program as this one.
    static bool IsViewerProcess(long pid);
    // For tests: creates the marker as if the process pid had made it.
    static bool PlantForTest(const QString& path, long pid);

private:
    QString m_path;
    bool m_owned = false;
    bool m_heldByAnother = false;
};

} // namespace tovra
