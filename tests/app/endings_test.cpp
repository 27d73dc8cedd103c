// What the ends of a run leave: the start-up sweep of the working folder, and the signals
// to end that reach the UI thread as a request for the clean exit.
#include "app/folders.h"
#include "app/signalexit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace tovra
{
namespace
{

struct SweepCase {
    const char* name;
    bool folder; // made as a folder with a file in it
    bool swept;
};

const SweepCase kSweep[] = {
    {"20161231_153000_N.avi", false, true},
    // A copy cut off on its way, under the library's temporary name.
    {".20161231_153000_N.avi.a1B2c3", false, true},
    {".20161231_153000_N.avi.XXXXXX", false, true},
    {".20161231_153000_N.jpg.tovra-a1B2c3", false, true},
    {".mirror.ini.tovra-a1B2c3", false, true},
    {"reading-3", true, true},
    // Not the viewer's copies: kept.
    {"notes.txt", false, false},
    {".20161231_153000_N.avi.toolong", false, false},
    {".hidden", false, false},
    {"other", true, false},
};

TEST(StartUpSweep, RemovesCopiesCutOffCopiesAndReadingFoldersOnly)
{
    QTemporaryDir working;
    QDir dir(working.path());
    for (const SweepCase& c : kSweep) {
        QString file = dir.filePath(c.name);
        if (c.folder) {
            ASSERT_TRUE(dir.mkdir(c.name));
            file += "/inside.avi";
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
        f.write("x");
    }
    const auto swept = std::count_if(std::begin(kSweep), std::end(kSweep),
                                     [](const SweepCase& c) { return c.swept; });
    EXPECT_EQ(SweepStaleCopies(working.path() + "/"), int(swept));
    for (const SweepCase& c : kSweep)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.swept) << c.name;
}

TEST(SignalExit, EachSignalToEndReachesTheEventLoopAsARequest)
{
    SignalExit signals;
    ASSERT_TRUE(signals.IsWatching());
    QList<int> requests;
    QObject::connect(&signals, &SignalExit::requested, [&](int s) { requests << s; });
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(s), 0);
        // The process goes on: the handler only noted the signal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !requests.isEmpty(); }, 5000)) << s;
        EXPECT_EQ(requests, QList<int>{s});
        requests.clear();
    }
}

} // namespace
} // namespace tovra
