// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, Ctrl+C, a closed terminal)
// into a signal on the UI thread, so the viewer ends through its own clean exit.
//
// The handler only writes one byte into a pipe of the process's own; a socket notifier
// reads it on the UI thread. At most one SignalExit exists at a time; its destructor puts
// the default handlers back.
//
// Threads: constructed, destroyed and emitting on the UI thread.
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tovra
{

class SignalExit : public QObject
{
    Q_OBJECT
public:
    explicit SignalExit(QObject* parent = nullptr);
    ~SignalExit() override;
    // False when the pipe or the handlers could not be set up (the signals then end the
    // process as by default).
    bool IsWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // UI thread: one of the signals arrived (once per arrival; the receiver ends once).
    void requested(int signal);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tovra
