// The card tool's demo card, made once per build folder (the first test that needs it
// makes it; the others wait on the lock) and only read by the tests.
#pragma once

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

namespace tovra::test
{

inline QString ExportDemoCard()
{
    const QString card = TestBinaryDir() + "/democard";
    QLockFile lock(TestBinaryDir() + "/democard.lock");
    lock.setStaleLockTime(0);
    lock.lock();
    if (!QFile::exists(card + "/.complete")) {
        QDir(card).removeRecursively();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(ProgramDir() + "/kuvcard", {"make-demo", card});
        if (!tool.waitForFinished(300000) || tool.exitCode() != 0)
            return {};
        QFile(card + "/.complete").open(QIODevice::WriteOnly);
    }
    return card;
}

} // namespace tovra::test
