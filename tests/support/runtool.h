// Runs a program (ffmpeg, the card tool) for a test and waits for it to end.
//
// Started with posix_spawn, not QProcess: Qt starts a QProcess child with a clone that
// shares this process's memory until the child's exec, and the thread checker of the tsan
// build takes every clone for a fork, so the bookkeeping it does for the child lands on the
// starting thread's own state in this process. From then on the checker no longer records
// that thread's locks (every access they guard reads as a race once another thread takes
// them) and drops what it would report on that thread. posix_spawn's child runs nothing
// the checker hooks before its exec.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace tovra::test
{

// Runs program (looked up in PATH unless it holds a slash) with arguments; it writes to this
// process's output. True when it ran and exited with 0.
inline bool RunTool(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tovra::test
