/*
 * A process-wide socket pair carries signal numbers from the handler to the Qt event loop. There
 * each byte read becomes one requested() emission. The pair is opened before the handlers are
 * installed and closed after the defaults are back.
 */
#include "app/signalexit.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovra
{
namespace
{

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// Async-signal-safe: only write(), with errno kept for the code it interrupted.
extern "C" void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t put = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalExit::SignalExit(QObject* parent) : QObject(parent)
{
    // A descriptor already open belongs to another live instance; this one then gets no notifier,
    // and its destructor leaves the pair alone.
    if (g_pipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalExit::OnReadable);
}

SignalExit::~SignalExit()
{
    if (!m_notifier)
        return;
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalExit::OnReadable()
{
    unsigned char bytes[16];
    // The socket is non-blocking: a failed read gives -1 and emits nothing, and bytes past 16
    // activate the notifier again.
    const ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < got; ++i)
        Q_EMIT requested(bytes[i]);
}

} // namespace tovra
