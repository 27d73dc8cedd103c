// The demo card that the card tool makes, built once per build folder and shared by the
// tests that need real recordings (they only read it).
#pragma once

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

namespace tovra::test
{

inline QString DemoCard()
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
