// Starts the real viewer executable several times, each run in its own temporary,
// cache and configuration folders, and checks the single-instance rule.
#include "app/singleinstance.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tovra
{
namespace
{

class ViewerRuns : public ::testing::Test
{
protected:
    QTemporaryDir root;

    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", root.path());
        env.insert("XDG_CACHE_HOME", root.path() + "/cache");
        env.insert("XDG_CONFIG_HOME", root.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", root.path());
        return env;
    }
    std::unique_ptr<QProcess> Start()
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Env());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(test::ProgramDir() + "/tovra-viewer", {});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    // The first viewer is up once its local server listens.
    bool WaitListening(QProcess& p)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
            if (QFile::exists(root.path() + "/Tovra.Dunix"))
                return true;
            QThread::msleep(50);
        }
        return false;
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

// The marker "Dunix Viewer" says another viewer program runs.
class Marker : public ::testing::Test
{
protected:
    const std::string name = "/tovra-test-marker-" + std::to_string(getpid());
    void TearDown() override { InstanceMarker::RemoveForTest(name.c_str()); }
};

TEST_F(Marker, NoMarkerMeansOursAndItGoesAwayWithUs)
{
    {
        InstanceMarker m(name.c_str());
        EXPECT_FALSE(m.HeldByAnother());
        InstanceMarker second(name.c_str()); // the same process again: not another
        EXPECT_FALSE(second.HeldByAnother());
    }
    InstanceMarker after(name.c_str());
    EXPECT_FALSE(after.HeldByAnother());
}

TEST_F(Marker, LivingOtherProcessHoldsIt)
{
    ASSERT_TRUE(InstanceMarker::PlantForTest(name.c_str(), getppid()));
    InstanceMarker m(name.c_str());
    EXPECT_TRUE(m.HeldByAnother());
}

TEST_F(Marker, MarkerOfADeadProcessIsTakenOver)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(InstanceMarker::PlantForTest(name.c_str(), child));
    InstanceMarker m(name.c_str());
    EXPECT_FALSE(m.HeldByAnother());
}

} // namespace
} // namespace tovra
