// The next-row preparation against a library whose copies take a while: a finished
// preparation is taken, a thrown-away one never comes back, and nothing it made stays.
#include "app/prefetch.h"
#include "support/democard.h"
#include "support/keeploaded.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tovra
{
namespace
{

class PrefetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(test::TestBinaryDir() + "/libfakekuv_slow.so",
                                program.filePath("libKUVLib.so")));
        ASSERT_TRUE(kuv.Load((program.path() + "/").toStdString()));
        folder = working.path() + "/";
    }
    Prefetch::NextRow Row(const char* name, int row = 1, int count = 3)
    {
        return {row, count, QString::fromLatin1(name), QStringLiteral("상시")};
    }
    QStringList Left() const
    {
        return QDir(working.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir program, working;
    QString folder;
    KuvBinding kuv;
};

TEST_F(PrefetchTest, FinishedPreparationIsTakenWithItsTelemetry)
{
    Prefetch p;
    p.SetState(1);
    p.Start(kuv, folder, Row("20161231_153100_N.avi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.State() == 3; }, 5000));
    uint8_t gs[kTelemetryBufferSize] = {}, gps[kTelemetryBufferSize] = {};
    MediaSource source;
    EXPECT_FALSE(p.TakePrepared("20161231_153200_N.avi", folder + "x.avi", gs, gps,
                                source)); // other row
    ASSERT_TRUE(
        p.TakePrepared("20161231_153100_N.avi", folder + "20161231_153100_N.avi", gs, gps, source));
    EXPECT_EQ(source.Path(), folder + "20161231_153100_N.avi");
    EXPECT_EQ(gs[0], 'G');
    EXPECT_EQ(gps[0], 'P');
    p.Forget();
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(Left(), QStringList{"20161231_153100_N.avi"});
}

TEST_F(PrefetchTest, CancelledPreparationIsNeverTakenAsDoneAndLeavesNothing)
{
    Prefetch p;
    p.SetState(1);
    p.Start(kuv, folder, Row("20161231_153100_N.avi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.State() == 2; }, 5000));
    p.Cancel();
    EXPECT_EQ(p.State(), 0);
    // A new preparation may start at once, beside the old worker still finishing.
    p.SetState(1);
    p.Start(kuv, folder, Row("20161231_153200_N.avi", 2));
    QTest::qWait(800);
    p.JoinAll();
    EXPECT_NE(p.State(), 5);
    uint8_t gs[kTelemetryBufferSize] = {}, gps[kTelemetryBufferSize] = {};
    MediaSource source;
    EXPECT_FALSE(p.TakePrepared("20161231_153100_N.avi", folder + "a.avi", gs, gps, source));
    EXPECT_TRUE(Left().isEmpty()) << Left().join(",").toStdString();
}

TEST_F(PrefetchTest, RowsThatAreNotPreparedEndInStateFour)
{
    const struct {
        Prefetch::NextRow row;
    } cases[] = {
        {{3, 3, "20161231_153100_N.avi", "상시"}}, // past the last row
        {{1, 3, "20161231_153100_N.avi", "F"}},    // refused label
        {{1, 3, "20161231_153005_J.jpg", "사진"}}, // photos are never prepared
        {{1, 3, "20161231_153100_n.avi", "상시"}}, // no playback kind
    };
    for (const auto& c : cases) {
        Prefetch p;
        p.SetState(1);
        p.Start(kuv, folder, c.row);
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.State() == 4; }, 5000))
            << c.row.name.toStdString();
        p.JoinAll();
    }
    EXPECT_TRUE(Left().isEmpty());
}

// With a library that reads recordings in place (the real one, on the demo card): the
// preparation cues the row's card source, writes nothing, and taking it hands out the
// same source with the telemetry.
TEST(PrefetchCardTest, APreparationCuesTheCardSourceAndWritesNothing)
{
    const QString card = test::DemoCard();
    ASSERT_FALSE(card.isEmpty());
    test::KeepContainerLibraryLoaded(test::ProgramDir());
    KuvBinding kuv;
    ASSERT_TRUE(kuv.Load((test::ProgramDir() + "/").toStdString()));
    ASSERT_TRUE(kuv.Open(QFile::encodeName(card).constData()));
    QTemporaryDir working;
    const QString folder = working.path() + "/";
    const QString name = "20161231_153000_N.avi";
    Prefetch p;
    p.SetState(1);
    p.Start(kuv, folder, {1, 3, name, QStringLiteral("상시")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.State() == 3; }, 10000));
    const MediaSource cued = p.PreparedSource(name);
    ASSERT_TRUE(cued.IsCard());
    EXPECT_EQ(cued.Key(), card + "/" + name);
    EXPECT_TRUE(p.PreparedSource("20161231_153100_N.avi").IsEmpty());
    uint8_t gs[kTelemetryBufferSize] = {}, gps[kTelemetryBufferSize] = {};
    MediaSource taken;
    ASSERT_TRUE(p.TakePrepared(name, folder + name, gs, gps, taken));
    EXPECT_TRUE(taken.SameRecording(cued));
    EXPECT_TRUE(std::any_of(std::begin(gps), std::end(gps), [](uint8_t b) { return b != 0; }));
    p.Forget();
    EXPECT_TRUE(
        QDir(working.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace tovra
