// The pictures of one channel of a recording (or of a stretch of recordings), read by index
// in any order: the tracker walks them backwards as well as forwards.
#pragma once

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <cstdint>
#include <functional>

namespace tovra::privacy
{

class PictureSequence
{
public:
    virtual ~PictureSequence() = default;
    virtual int Count() const = 0;
    // Fills picture with the index's picture as 8-bit BGR; false when it cannot be read
    // (a damaged recording), and the picture's box then stays where it was. Called on the
    // thread that tracks or detects.
    virtual bool Read(int index, cv::Mat& picture) = 0;
    virtual int64_t TimeMs(int index) const = 0;
};

// What a long job on a worker is given: a flag that the owner raises to cancel it, and a
// callback told (done, total) on the worker as it goes. Either may be empty.
struct JobControl {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int done, int total)> progress;

    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    void Report(int done, int total) const
    {
        if (progress)
            progress(done, total);
    }
};

} // namespace tovra::privacy
