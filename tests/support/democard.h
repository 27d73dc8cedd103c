// The demo card that the card tool makes, built once per folder and shared by the tests
// (and the benchmarks) that need real recordings (they only read it).
#pragma once

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

namespace tovra::test
{

// The card in `folder`/democard, made with the card tool of `programDir` unless it is
// complete already; empty when the tool failed.
inline QString DemoCard(const QString& programDir, const QString& folder)
{
    const QString card = folder + "/democard";
    QLockFile lock(folder + "/democard.lock");
    lock.setStaleLockTime(0);
    lock.lock();
    if (!QFile::exists(card + "/.complete")) {
        QDir(card).removeRecursively();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(programDir + "/kuvcard", {"make-demo", card});
        if (!tool.waitForFinished(300000) || tool.exitCode() != 0)
            return {};
        QFile(card + "/.complete").open(QIODevice::WriteOnly);
    }
    return card;
}

// The tests' demo card: in the tests' build folder, made by the build's card tool.
inline QString DemoCard()
{
    return DemoCard(ProgramDir(), TestBinaryDir());
}

} // namespace tovra::test
