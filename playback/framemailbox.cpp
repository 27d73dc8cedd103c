#include "playback/framemailbox.h"

#include <utility>

namespace tovra
{

bool FrameMailbox::Put(VideoFrame frame)
{
    VideoFrame old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = std::exchange(m_frame, std::move(frame));
    }
    // The picture replaced is released outside the lock: it may give decoder memory back.
    old.reset();
    m_delivered.fetch_add(1, std::memory_order_acq_rel);
    return !m_wakePending.exchange(true, std::memory_order_acq_rel);
}

VideoFrame FrameMailbox::Newest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

} // namespace tovra
