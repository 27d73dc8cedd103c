// The find job on its worker thread: its progress, a cancel that leaves nothing, and a drop
// while it runs. Apart from the other privacy tests, so that the thread checker runs it alone
// (the rest is single-threaded arithmetic on pictures, long under the checker).
#include "scene.h"

#include "privacy/findtargets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace tovra::privacy;
using namespace tovra::privacy::test;

namespace
{

const cv::Size k1080(1920, 1080);

std::unique_ptr<Detector> LoadedDetector()
{
    auto detector = std::make_unique<Detector>();
    EXPECT_TRUE(detector->Load());
    return detector;
}

} // namespace

TEST(FindTargets, WorkerReportsProgressAndCancelLeavesNothing)
{
    const cv::Mat photo = LoadPhotoFace();
    ASSERT_FALSE(photo.empty());
    const std::vector<Target> targets = {
        {Look::Photo, {200, 300, 176, 176}, {1300, 380, 176, 176}}};
    // Run whole: a result, and progress up to the end.
    {
        std::promise<void> ended;
        FindWorker worker(std::make_unique<Scene>(k1080, 12, targets, photo), Channel::Front,
                          LoadedDetector(), {}, [&] { ended.set_value(); });
        ended.get_future().wait();
        EXPECT_TRUE(worker.Finished());
        EXPECT_EQ(worker.Done(), 12);
        EXPECT_EQ(worker.Total(), 12);
        const auto result = worker.TakeResult();
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->empty());
    }
    // Cancelled part way: no result at all, not the tracks found so far.
    {
        std::promise<void> ended;
        FindWorker worker(std::make_unique<Scene>(k1080, 400, targets, photo), Channel::Front,
                          LoadedDetector(), {}, [&] { ended.set_value(); });
        while (worker.Done() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        worker.Cancel();
        ended.get_future().wait();
        EXPECT_LT(worker.Done(), 400);
        EXPECT_FALSE(worker.TakeResult());
    }
    // Dropped while running: the destructor cancels and waits.
    {
        FindWorker worker(std::make_unique<Scene>(k1080, 400, targets, photo), Channel::Front,
                          LoadedDetector(), {});
    }
}
