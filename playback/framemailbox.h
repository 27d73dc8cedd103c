// One decoded picture of a video channel and the one-slot mailbox that hands the newest
// picture from a GStreamer streaming thread to the panel that paints it on the UI thread.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tovra
{

// An immutable picture, 32 bits per pixel (QImage::Format_RGB32), top-down, at the
// channel's native size. It may point into decoder memory that lives as long as the
// handle does, so it is never written to.
using VideoFrame = std::shared_ptr<const QImage>;

class FrameMailbox
{
public:
    // Called on a GStreamer streaming thread. Keeps frame as the newest picture, dropping
    // the one before. Answers true when the UI thread has to be woken: the wake-up sent
    // for an earlier picture has been taken already.
    bool Put(VideoFrame frame);
    // Any thread. The newest picture, or null before the first one.
    VideoFrame Newest() const;
    // UI thread: the wake-up has arrived; the next Put sends another one.
    void WakeTaken() { m_wakePending.store(false, std::memory_order_release); }
    // Any thread. How many pictures were put in so far.
    std::uint64_t Delivered() const { return m_delivered.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_mutex;
    VideoFrame m_frame;
    std::atomic<bool> m_wakePending{false};
    std::atomic<std::uint64_t> m_delivered{0};
};

} // namespace tovra
