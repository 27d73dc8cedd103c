// The player's worker: the jobs of one lane in order, the lanes side by side, and a ticket
// that waits for its own job alone.
#include "playback/graphworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tovra
{
namespace
{

// A job that holds its lane (and one of the worker's threads) until it is let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    void Hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(GraphWorker, ATicketWaitsForItsOwnJobNotForAnotherLanesLongOne)
{
    GraphWorker worker;
    Gate teardown;
    std::atomic<bool> seeked{false};
    const auto held = worker.Post(1, [&] { teardown.Hold(); });
    teardown.WaitEntered();
    const auto seek = worker.Post(2, [&] { seeked = true; });
    // Would never return if the seek queued behind the held job of lane 1.
    worker.Wait(seek);
    EXPECT_TRUE(seeked);
    teardown.Open();
    worker.Wait(held);
    worker.Wait(0);    // no job: at once
    worker.Wait(seek); // run already: at once
}

TEST(GraphWorker, TheJobsOfALaneRunInOrderOneAtATimeAndDrainWaitsForAll)
{
    GraphWorker worker;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    Gate first;
    worker.Post(7, [&] { first.Hold(); });
    for (int i = 0; i < 20; ++i)
        worker.Post(7, [&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
    // Another lane goes on while lane 7 is held.
    std::atomic<bool> other{false};
    worker.Wait(worker.Post(8, [&] { other = true; }));
    EXPECT_TRUE(other);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(order.empty());
    }
    first.Open();
    worker.Drain();
    EXPECT_FALSE(overlapped);
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST(GraphWorker, AJobMayPostTheNextStepOfItsLaneAndTheUiStepsRunAtReap)
{
    int reaped = 0;
    std::atomic<int> steps{0};
    {
        GraphWorker worker;
        worker.Post(3, [&] {
            ++steps;
            worker.Post(
                3, [&] { ++steps; }, [&] { ++reaped; });
        });
        worker.Drain();
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(reaped, 0);
        worker.Reap();
        EXPECT_EQ(reaped, 1);
        // Posted and not yet run when the worker ends: it still runs, and its step too.
        worker.Post(
            4, [&] { ++steps; }, [&] { ++reaped; });
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(reaped, 2);
}

} // namespace
} // namespace tovra
