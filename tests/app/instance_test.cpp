// Starts the real viewer executable several times, each run in its own temporary,
// cache and configuration folders, and checks the single-instance rule.
#include "app/singleinstance.h"
#include "support/democard.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tovra
{
namespace
{

class ViewerRuns : public ::testing::Test
{
protected:
    QTemporaryDir root;

    QProcessEnvironment Env(const QString& runtime) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", root.path());
        env.insert("XDG_CACHE_HOME", runtime + "/cache");
        env.insert("XDG_CONFIG_HOME", runtime + "/config");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("TOVRA_ONLINE", "0");
        // The raise and the card folder handed over are lines of the window's categories.
        env.insert("QT_LOGGING_RULES", "tovra.window=true;tovra.card=true");
        env.insert("QT_FORCE_STDERR_LOGGING", "1");
        // The viewers started here are judged by what they do, not by a leak check at their
        // exit: on a virtual display Mesa's software OpenGL driver, unloaded at exit, leaves
        // an allocation that a sanitizer build's check cannot name.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        return env;
    }
    // A viewer of the user whose runtime folder is given (the fixture's by default).
    std::unique_ptr<QProcess> Start(const QStringList& args = {}, QString runtime = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Env(runtime.isEmpty() ? root.path() : runtime));
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(test::ProgramDir() + "/tovra-viewer", args);
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    // The first viewer is up once its local server listens.
    bool WaitListening(QProcess& p, QString runtime = {})
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
            if (QFile::exists((runtime.isEmpty() ? root.path() : runtime) + "/Tovra.Dunix"))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Reads the viewer's output until it holds text; the viewer must still run then.
    static bool WaitForOutput(QProcess& p, QByteArray& output, const QByteArray& text)
    {
        QElapsedTimer t;
        t.start();
        while (!output.contains(text) && t.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(500);
            output += p.readAll();
        }
        return output.contains(text) && p.state() == QProcess::Running;
    }
    static void Stop(QProcess& p)
    {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished(5000);
    }
};

TEST_F(ViewerRuns, SecondStartRaisesTheFirstAndEndsWithNothingShown)
{
    auto first = Start();
    ASSERT_TRUE(WaitListening(*first));
    auto second = Start();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The first viewer answers once its window is up and its event loop runs.
    QByteArray output;
    QElapsedTimer t;
    t.start();
    while (!output.contains("raise requested by another start") && t.elapsed() < 30000 &&
           first->state() == QProcess::Running) {
        first->waitForReadyRead(500);
        output += first->readAll();
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(output.contains("raise requested by another start")) << output.toStdString();
    Stop(*first);
}

TEST_F(ViewerRuns, ACrashedViewerDoesNotBlockTheNextStart)
{
    auto first = Start();
    ASSERT_TRUE(WaitListening(*first));
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    first->waitForFinished(5000);
    ASSERT_TRUE(QFile::exists(root.path() + "/Tovra.Dunix")); // the dead viewer's socket stays

    auto next = Start();
    EXPECT_FALSE(next->waitForFinished(1500)); // it stays up
    ASSERT_TRUE(WaitListening(*next));
    auto again = Start();
    EXPECT_TRUE(again->waitForFinished(15000));
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(next->state(), QProcess::Running);
    Stop(*next);
}

TEST_F(ViewerRuns, DiagnosticLinesReachAPipeWhileTheViewerRuns)
{
    auto viewer = Start();
    QByteArray output;
    EXPECT_TRUE(WaitForOutput(*viewer, output, "load skin m_Flip_state\n")) << output.toStdString();
    Stop(*viewer);
}

TEST_F(ViewerRuns, ASecondStartWithACardFolderHandsItToTheFirst)
{
    const QString card = test::DemoCard();
    ASSERT_FALSE(card.isEmpty());
    auto first = Start();
    ASSERT_TRUE(WaitListening(*first));
    auto second = Start({"--card", card});
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    QByteArray output;
    EXPECT_TRUE(WaitForOutput(*first, output, "card folder [" + card.toUtf8() + "/]"))
        << output.toStdString();
    Stop(*first);
}

TEST_F(ViewerRuns, TwoUsersEachGetTheirOwnViewer)
{
    QTemporaryDir otherUser;
    auto mine = Start();
    ASSERT_TRUE(WaitListening(*mine));
    auto theirs = Start({}, otherUser.path());
    EXPECT_TRUE(WaitListening(*theirs, otherUser.path()));
    EXPECT_EQ(mine->state(), QProcess::Running);
    EXPECT_EQ(theirs->state(), QProcess::Running);
    Stop(*theirs);
    Stop(*mine);
}

// The marker "Dunix Viewer" says another viewer runs.
class Marker : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path() const { return folder.path() + "/Dunix Viewer"; }
};

TEST_F(Marker, NoMarkerMeansOursAndItGoesAwayWithUs)
{
    {
        InstanceMarker m(path());
        EXPECT_FALSE(m.HeldByAnother());
        EXPECT_TRUE(QFile::exists(path()));
        InstanceMarker second(path()); // the same process again: not another
        EXPECT_FALSE(second.HeldByAnother());
    }
    EXPECT_FALSE(QFile::exists(path()));
    InstanceMarker after(path());
    EXPECT_FALSE(after.HeldByAnother());
}

// Who made the marker decides whether it blocks: only a living viewer does. A forked copy
// of this test runs the same program, as a second viewer would.
TEST_F(Marker, OnlyALivingViewerHoldsIt)
{
    const pid_t viewer = fork();
    if (viewer == 0) {
        pause();
        _exit(0);
    }
    QProcess other; // a living process of another program
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted(5000));
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);

    const struct {
        const char* who;
        long pid;
        bool holds;
    } cases[] = {
        {"living viewer", viewer, true},
        {"living other program", static_cast<long>(other.processId()), false},
        {"process that died", dead, false},
        {"no process id", 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(InstanceMarker::PlantForTest(path(), c.pid)) << c.who;
        {
            InstanceMarker m(path());
            EXPECT_EQ(m.HeldByAnother(), c.holds) << c.who;
        }
        // A marker taken over is ours and goes with us; one held stays its owner's.
        EXPECT_EQ(QFile::exists(path()), c.holds) << c.who;
    }
    ::kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    other.kill();
    other.waitForFinished(5000);
}

// The lock and the local server: one viewer per folder, that is per user and session.
TEST(SingleInstanceFolder, OneFirstPerFolderAndAnEndedFirstFreesItAtOnce)
{
    QTemporaryDir userA, userB;
    auto first = std::make_unique<SingleInstance>(userA.path());
    ASSERT_TRUE(first->TryBecomeFirst());
    EXPECT_TRUE(QFile::exists(first->ServerPath()));
    SingleInstance second(userA.path());
    EXPECT_FALSE(second.TryBecomeFirst());
    SingleInstance otherUser(userB.path());
    EXPECT_TRUE(otherUser.TryBecomeFirst());

    first.reset(); // the viewer ends: nothing of it stays
    EXPECT_FALSE(QFile::exists(userA.path() + "/Tovra.Dunix"));
    EXPECT_FALSE(QFile::exists(userA.path() + "/Tovra.Dunix.lock"));
    SingleInstance next(userA.path());
    EXPECT_TRUE(next.TryBecomeFirst());
}

// A handed-over card folder may be answered by a message box, whose own event loop runs
// while the second start lets its connection go: the request's socket ends and is deleted
// meanwhile, and nothing may touch it once the answer returns.
TEST(SingleInstanceFolder, AnAnswerThatWaitsOutlivesTheRequestsConnection)
{
    QTemporaryDir user;
    SingleInstance first(user.path());
    ASSERT_TRUE(first.TryBecomeFirst());
    QStringList handed;
    QObject::connect(&first, &SingleInstance::cardFolderRequested, [&](const QString& folder) {
        QEventLoop box; // as a message box waits for its OK
        QTimer::singleShot(1500, &box, &QEventLoop::quit);
        box.exec();
        handed << folder;
    });
    bool answered = false;
    std::thread second([&] { answered = SingleInstance(user.path()).HandOver("/media/u/EMPTY"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == 1; }, 10000));
    second.join();
    QTest::qWait(300); // the ended connection's deletion and whatever follows it
    EXPECT_TRUE(answered);
    EXPECT_EQ(handed, QStringList{"/media/u/EMPTY"});
}

TEST(SingleInstanceFolder, RuntimeFolderOrAPrivateOneOfTheUsersOwn)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir runtime, tmp, cache;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(InstanceFolder(), runtime.path());

    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    // Another user made the name the rule once used in the shared temporary folder: the
    // rule holds all the same.
    const QString shared = tmp.path() + "/tovra-viewer-" + QString::number(geteuid());
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 4321, 4321), 0);
    const QString own = cache.path() + "/tovra-viewer/run";
    EXPECT_EQ(InstanceFolder(), own);
    EXPECT_EQ(QFileInfo(own).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Nothing is made in the shared temporary folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(shared).fileName()});
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // A runtime folder others can enter is not used.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::Permissions(0x7777)));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(InstanceFolder(), own);
    qunsetenv("XDG_RUNTIME_DIR");

    // What another user made first under the names, or a link there, is never used.
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const QString viewer = cache.path() + "/tovra-viewer";
    const Case cases[] = {
        {"the folder is another user's",
         [&] {
             ASSERT_TRUE(QDir().mkpath(own));
             ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
             ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 4321, 4321), 0);
         }},
        {"the folder is a link to one of the user's own",
         [&] {
             ASSERT_TRUE(QDir().mkpath(viewer));
             ASSERT_TRUE(QFile::link(runtime.path(), own));
         }},
        {"the viewer's folder is a link",
         [&] { ASSERT_TRUE(QFile::link(runtime.path(), viewer)); }},
        {"the viewer's folder is another user's",
         [&] {
             ASSERT_TRUE(QDir().mkpath(viewer));
             ASSERT_EQ(::chown(QFile::encodeName(viewer).constData(), 4321, 4321), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(viewer);
        QDir(viewer).removeRecursively();
        c.plant();
        EXPECT_EQ(InstanceFolder(), QString());
    }

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTmp);
    if (savedCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

} // namespace
} // namespace tovra
