#include "playback/graphworker.h"

namespace tovra
{

GraphWorker::~GraphWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    Reap();
}

void GraphWorker::Post(std::function<void()> job, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.emplace_back(std::move(job), std::move(then));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
    }
    m_changed.notify_all();
}

void GraphWorker::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void GraphWorker::Reap()
{
    std::vector<std::function<void()>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
    for (const auto& then : done)
        then();
}

void GraphWorker::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Every job posted runs, also when the worker is asked to end.
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_quit; });
        if (m_jobs.empty())
            return;
        auto [job, then] = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        job = nullptr; // what it holds goes here; then's part goes on the UI thread
        lock.lock();
        m_busy = false;
        if (then)
            m_done.push_back(std::move(then));
        m_changed.notify_all();
    }
}

} // namespace tovra
