// The open's reading step against a library whose copies take a while: the answer comes
// on the UI thread with the open's generation, a stopped read still answers (so that the
// window can drop it), and a reader that goes leaves nothing of its reads behind; and
// against the real library, which reads the recording in place.
#include "app/openreader.h"
#include "support/democard.h"
#include "support/keeploaded.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace tovra
{
namespace
{

const char kName[] = "20161231_153100_N.avi";

class OpenReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(test::TestBinaryDir() + "/libfakekuv_slow.so",
                                program.filePath("libKUVLib.so")));
        ASSERT_TRUE(kuv.Load((program.path() + "/").toStdString()));
    }
    // A job of its own folder, with an earlier copy in it as the window leaves it there.
    std::shared_ptr<ReadJob> Job(std::uint64_t generation, bool copy = true)
    {
        auto job = std::make_shared<ReadJob>();
        job->name = kName;
        job->folder = OpenReader::FolderOf(working.path() + "/", generation);
        EXPECT_TRUE(QDir().mkpath(job->folder));
        QFile previous(job->folder + ".previous");
        EXPECT_TRUE(previous.open(QIODevice::WriteOnly));
        if (copy)
            job->kuv = kuv.OpenSibling();
        return job;
    }
    struct Answer {
        std::uint64_t generation;
        std::shared_ptr<ReadJob> job;
        bool onUiThread;
    };
    std::unique_ptr<OpenReader> Reader()
    {
        return std::make_unique<OpenReader>(&receiver, [this](std::uint64_t generation,
                                                              std::shared_ptr<ReadJob> job) {
            answers.push_back({generation, job,
                               QThread::currentThread() == QCoreApplication::instance()->thread()});
        });
    }

    QTemporaryDir program, working;
    KuvBinding kuv;
    QObject receiver;
    std::vector<Answer> answers;
};

TEST_F(OpenReaderTest, AReadAnswersWithItsCopyAndTelemetryOnTheUiThread)
{
    auto reader = Reader();
    auto job = Job(7);
    reader->Start(7, job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].generation, 7u);
    EXPECT_EQ(answers[0].job, job);
    EXPECT_TRUE(answers[0].onUiThread);
    reader->Finish(job);
    EXPECT_EQ(job->kuv, nullptr) << "the job's handle goes with its thread";
    EXPECT_EQ(job->path, job->folder + kName);
    EXPECT_GT(QFileInfo(job->path).size(), 0);
    EXPECT_EQ(job->gsensor[0], 'G');
    EXPECT_EQ(job->gps[0], 'P');
    EXPECT_FALSE(QFile::exists(job->folder + ".previous"));
}

TEST_F(OpenReaderTest, AReadWithoutACopyOnlyDeletesTheEarlierOne)
{
    auto reader = Reader();
    auto job = Job(1, false);
    reader->Start(1, job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
    reader->Finish(job);
    EXPECT_TRUE(job->path.isEmpty());
    EXPECT_TRUE(QDir(job->folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(OpenReaderTest, AStoppedReadStillAnswersAndAGoneReaderLeavesNothing)
{
    {
        auto reader = Reader();
        auto stopped = Job(1);
        reader->Start(1, stopped);
        reader->Cancel();
        auto next = Job(2);
        reader->Start(2, next);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
        for (const Answer& a : answers)
            reader->Finish(a.job);
        // A read under way when the reader goes: stopped, waited for, its folder removed.
        reader->Start(3, Job(3));
        QTest::qWait(50);
    }
    QTest::qWait(200);
    EXPECT_EQ(answers.size(), 2u) << "no answer after the reader is gone";
    EXPECT_FALSE(QDir(OpenReader::FolderOf(working.path() + "/", 3)).exists());
}

// A job that ends at once (nothing to copy) is answered right away, once; one that takes
// longer than the wait (the slow library's copy, or a resting read) is answered later
// through the event queue, once.
TEST_F(OpenReaderTest, AnAnswerAtOnceComesOnceAndASlowOneComesLater)
{
    struct Case {
        const char* what;
        bool copy;
        int pauseMs;
        bool atOnce;
    };
    for (const Case& c :
         {Case{"nothing to copy", false, 0, true}, Case{"a slow copy", true, 0, false},
          Case{"a resting read", false, 300, false}}) {
        SCOPED_TRACE(c.what);
        answers.clear();
        auto reader = Reader();
        reader->SetReadingPauseMs(c.pauseMs);
        auto job = Job(5, c.copy);
        reader->Start(5, job);
        EXPECT_EQ(reader->AnswerIfDoneWithin(std::chrono::milliseconds(200)), c.atOnce);
        EXPECT_EQ(answers.size(), c.atOnce ? 1u : 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
        QTest::qWait(100);
        ASSERT_EQ(answers.size(), 1u) << "answered twice";
        EXPECT_EQ(answers[0].generation, 5u);
        EXPECT_TRUE(answers[0].onUiThread);
        EXPECT_FALSE(reader->AnswerIfDoneWithin(std::chrono::milliseconds(0)))
            << "an answered job is not answered again";
        reader->Finish(job);
    }
}

// With a library that reads recordings in place (the real one, on the demo card): the read
// hands out the recording's source and telemetry and writes nothing; the source stays
// readable once the job's handle is closed; a refused recording answers with neither a
// source nor a copy, as a failed copy did.
TEST(OpenReaderCardTest, AReadFromTheCardWritesNothingAndItsSourceOutlivesTheHandle)
{
    const QString card = test::DemoCard();
    ASSERT_FALSE(card.isEmpty());
    test::KeepContainerLibraryLoaded(test::ProgramDir());
    KuvBinding kuv;
    ASSERT_TRUE(kuv.Load((test::ProgramDir() + "/").toStdString()));
    ASSERT_TRUE(kuv.HasRecordingCalls());
    ASSERT_TRUE(kuv.Open(QFile::encodeName(card).constData()));
    QTemporaryDir working;
    QObject receiver;
    std::vector<std::shared_ptr<ReadJob>> answers;
    OpenReader reader(&receiver,
                      [&](std::uint64_t, std::shared_ptr<ReadJob> job) { answers.push_back(job); });
    const struct {
        const char* name;
        bool played;
    } cases[] = {{"20161231_153000_N.avi", true}, {"20991231_000000_N.avi", false}};
    std::uint64_t generation = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto job = std::make_shared<ReadJob>();
        job->name = c.name;
        job->folder = OpenReader::FolderOf(working.path() + "/", ++generation);
        ASSERT_TRUE(QDir().mkpath(job->folder));
        job->kuv = kuv.OpenSibling();
        reader.Start(generation, job);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
        reader.Finish(job);
        EXPECT_EQ(job->kuv, nullptr);
        EXPECT_TRUE(job->path.isEmpty());
        EXPECT_TRUE(QDir(job->folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(job->source.IsCard(), c.played);
        if (!c.played)
            continue;
        EXPECT_EQ(job->source.Key(), card + "/" + c.name);
        EXPECT_NE(job->gps, decltype(job->gps){});
        // The job's handle is closed: the recording still reads its packets.
        const RecordingPackets& packets = *job->source.Packets();
        ASSERT_FALSE(packets.Packets().empty());
        std::vector<std::uint8_t> bytes(packets.Packets().front().size);
        EXPECT_TRUE(packets.ReadPacket(0, bytes.data()));
    }
}

} // namespace
} // namespace tovra
