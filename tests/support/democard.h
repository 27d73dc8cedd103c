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
// complete already; empty when the tool failed. A camera on another zone than the demo's
// UTC+9 gets a card of its own, `folder`/democard_utc<minutes>.
inline QString DemoCard(const QString& programDir, const QString& folder,
                        int cameraUtcOffsetMinutes = 9 * 60)
{
    const bool home = cameraUtcOffsetMinutes == 9 * 60;
    const QString card = folder + "/democard" +
                         (home ? QString() : "_utc" + QString::number(cameraUtcOffsetMinutes));
    QLockFile lock(card + ".lock");
    lock.setStaleLockTime(0);
    lock.lock();
    if (!QFile::exists(card + "/.complete")) {
        QDir(card).removeRecursively();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args = {"make-demo", card};
        if (!home)
            args << "--camera-utc-offset" << QString::number(cameraUtcOffsetMinutes);
        tool.start(programDir + "/kuvcard", args);
        if (!tool.waitForFinished(300000) || tool.exitCode() != 0)
            return {};
        QFile(card + "/.complete").open(QIODevice::WriteOnly);
    }
    return card;
}

// The tests' demo card: in the tests' build folder, made by the build's card tool.
inline QString DemoCard(int cameraUtcOffsetMinutes = 9 * 60)
{
    return DemoCard(ProgramDir(), TestBinaryDir(), cameraUtcOffsetMinutes);
}

} // namespace tovra::test
