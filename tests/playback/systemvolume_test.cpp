// The volume against a real sound server: a PulseAudio daemon with a null sink, started
// by the test in its own runtime folder and stopped at the end.
#include "playback/systemvolume.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace tovra
{
namespace
{

TEST(MulDivRound, RoundsHalfUp)
{
    EXPECT_EQ(MulDivRound(16384, 65535, 32767), 32769u); // 32767 + 2
    EXPECT_EQ(MulDivRound(7, 65535, 10), 45875u);
    EXPECT_EQ(MulDivRound(1, 1, 0), 0u);
    EXPECT_EQ(MulDivRound(65535, 65535, 65535), 65535u);
}

class PulseServer : public ::testing::Test
{
protected:
    // A command that fails is not reported here; it shows as an empty or unexpected string in a
    // later check.
    static QString Pactl(const QStringList& args)
    {
        QProcess p;
        p.start("pactl", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    void SetUp() override
    {
        // TearDown still runs after a skip; terminating a process that was never started does
        // nothing.
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed";
        socket = dir.path() + "/native";
        // Set before the start, because a child process takes its environment at that moment.
        qputenv("PULSE_RUNTIME_PATH", dir.path().toUtf8());
        qputenv("PULSE_STATE_PATH", dir.path().toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("HOME", dir.path().toUtf8());
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Without daemonizing, the server stays a direct child, so terminate() and signals sent to
        // processId() reach it. The idle time of -1 keeps it running while no client is connected.
        server.start("pulseaudio",
                     {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                      "--system=false", "--use-pid-file=false", "-L",
                      "module-null-sink sink_name=viewer_test", "-L",
                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        ASSERT_TRUE(server.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        // The process counts as started before its socket exists, so wait for the file, at most 10
        // seconds.
        while (!QFile::exists(socket) && t.elapsed() < 10000)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(socket)) << "the sound server did not come up";
        Pactl({"set-default-sink", "viewer_test"});
    }
    void TearDown() override
    {
        server.terminate();
        server.waitForFinished(5000);
        qunsetenv("PULSE_SERVER");
    }

    QTemporaryDir dir;
    QString socket;
    QProcess server;
};

TEST_F(PulseServer, SliderFollowsTheSinkAndSetsIt)
{
    Pactl({"set-sink-volume", "viewer_test", "73%"});
    Pactl({"set-sink-mute", "viewer_test", "1"});
    SystemVolume volume;
    VolumeSlider slider;
    ASSERT_TRUE(volume.InitVolume(slider));
    EXPECT_TRUE(volume.usesSoundServer());
    EXPECT_EQ(slider.minimum, 0);
    EXPECT_EQ(slider.maximum, 10);
    EXPECT_EQ(slider.position, 7); // 0.73 truncated
    volume.UnmuteSpeakers(0);
    EXPECT_TRUE(Pactl({"get-sink-mute", "viewer_test"}).endsWith("no"));

    // Zero comes last so that the mute check after the loop runs at volume 0.
    const struct {
        int position;
        const char* percent;
    } cases[] = {{7, "70%"}, {10, "100%"}, {0, "0%"}};
    for (const auto& c : cases) {
        volume.ApplyVolumeSlider(c.position);
        const QString shown = Pactl({"get-sink-volume", "viewer_test"});
        // The leading space keeps " 0%" from matching inside "70%" or "100%".
        EXPECT_TRUE(shown.contains(QString(" ") + c.percent)) << shown.toStdString();
    }
    EXPECT_TRUE(Pactl({"get-sink-mute", "viewer_test"}).endsWith("no")); // 0 is not mute
}

TEST_F(PulseServer, EveryPositionReadsBackAsSetThroughOneConnection)
{
    SystemVolume volume;
    VolumeSlider slider;
    ASSERT_TRUE(volume.InitVolume(slider));
    for (int position = 0; position <= 10; ++position) {
        volume.ApplyVolumeSlider(position);
        SystemVolume next; // the next start of the viewer
        VolumeSlider read;
        ASSERT_TRUE(next.InitVolume(read));
        EXPECT_EQ(read.position, position);
    }
    // All the calls above went through the one connection the object keeps; the other
    // objects' connections went with them.
    QString clients;
    QElapsedTimer t;
    t.start();
    // The server may list a closed client for a moment longer, so ask again until one is left or 5
    // seconds have passed.
    do {
        clients = Pactl({"list", "clients"});
    } while (clients.count("application.name = \"tovra-viewer\"") != 1 && t.elapsed() < 5000);
    EXPECT_EQ(clients.count("application.name = \"tovra-viewer\""), 1) << clients.toStdString();
}

TEST_F(PulseServer, AServerThatStopsAnsweringNeverHoldsTheCallerAndIsFoundAgain)
{
    SystemVolume volume;
    VolumeSlider slider;
    ASSERT_TRUE(volume.InitVolume(slider));
    ::kill(static_cast<pid_t>(server.processId()), SIGSTOP);
    volume.ApplyVolumeSlider(3); // each returns after its time-out
    volume.UnmuteSpeakers(0);
    ::kill(static_cast<pid_t>(server.processId()), SIGCONT);
    volume.ApplyVolumeSlider(4);
    const QString shown = Pactl({"get-sink-volume", "viewer_test"});
    EXPECT_TRUE(shown.contains(" 40%")) << shown.toStdString();
}

// A tenth of full volume, 65536, is not whole: 20% is stored as 13107, which is 1.99997 steps and
// must read as 2. Plain truncation would give 1, yet 0.699, at 6.99 steps, must stay 6.
TEST(SliderPositionOfVolume, TruncatesTenthsAndReadsASetStepBackAsItself)
{
    const struct {
        double volume;
        int position;
    } cases[] = {
        {0.0, 0},
        {0.73, 7},
        {13107.0 / 65536, 2},
        {26214.0 / 65536, 4},
        {0.6999999, 7},
        {0.699, 6},
        {0.95, 9},
        {1.0, 10},
        {1.5, 10},
        {-0.1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderPositionOfVolume(c.volume), c.position) << c.volume;
}

TEST(SystemVolumeWithoutServer, SliderIsDisabledAndNothingIsShown)
{
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/none").toUtf8());
    int messages = 0;
    SystemVolume volume([&](VolumeFault) { ++messages; });
    VolumeSlider slider;
    const bool ok = volume.InitVolume(slider);
    // Cleared before the skip and the checks, so that no way out of the test leaves it set.
    qunsetenv("PULSE_SERVER");
    if (QDir("/dev/snd").exists())
        GTEST_SKIP() << "this machine has a sound card for the mixer path";
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages, 0);
}

} // namespace
} // namespace tovra
