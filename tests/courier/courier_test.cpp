#include "courier/courier.h"
#include "support/waitfor.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tovra;
using tovra::test::WaitFor;

namespace
{

struct Answered {
    std::uint64_t generation;
    bool onOwnerThread;
    int value;
};

} // namespace

TEST(Courier, AnswersOnTheOwnersThreadWithTheirGenerationAndDropsWhatWasGivenUp)
{
    QObject owner;
    Courier courier(&owner);
    std::vector<Answered> answers;
    // Generation 2 is given up while its work runs; the others answer, each with the value
    // its own work made.
    std::atomic<bool> release{false};
    for (std::uint64_t generation : {1u, 2u, 3u}) {
        auto value = std::make_shared<int>(0);
        courier.Run(
            generation,
            [value, generation, &release] {
                while (generation == 2 && !release.load())
                    std::this_thread::yield();
                *value = int(generation) * 10;
            },
            [value, &answers](std::uint64_t g) {
                answers.push_back({g, QThread::currentThread() == qApp->thread(), *value});
            });
    }
    courier.Drop(2);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return courier.Pending() == 0; }));
    ASSERT_EQ(answers.size(), 2u);
    std::sort(answers.begin(), answers.end(),
              [](const Answered& a, const Answered& b) { return a.generation < b.generation; });
    for (size_t k = 0; k < answers.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(answers[k].generation, k == 0 ? 1u : 3u);
        EXPECT_TRUE(answers[k].onOwnerThread);
        EXPECT_EQ(answers[k].value, int(answers[k].generation) * 10);
    }
}

TEST(Courier, GoneBeforeItsWorkEndsAnswersNothing)
{
    QObject owner;
    bool answered = false;
    std::atomic<bool> release{false}, ran{false};
    {
        Courier courier(&owner);
        courier.Run(
            7,
            [&] {
                while (!release.load())
                    std::this_thread::yield();
                ran = true;
            },
            [&answered](std::uint64_t) { answered = true; });
        // Released as the courier goes: its work may end before or after the courier waits.
        release = true;
    }
    // The courier waited for its work; the answer queued for it went with it.
    EXPECT_TRUE(ran.load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}
