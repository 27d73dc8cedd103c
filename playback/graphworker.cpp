#include "playback/graphworker.h"

#include <algorithm>

namespace tovra
{

GraphWorker::~GraphWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    Reap();
}

GraphWorker::Ticket GraphWorker::Post(std::uint64_t lane, std::function<void()> job,
                                      std::function<void()> then)
{
    Ticket ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ticket = ++m_lastTicket;
        m_jobs.push_back({ticket, lane, std::move(job), std::move(then)});
        m_pending.insert(ticket);
        // The threads start with the first job; idle, they only wait.
        while (static_cast<int>(m_threads.size()) < kThreads)
            m_threads.emplace_back([this] { Loop(); });
    }
    m_changed.notify_all();
    return ticket;
}

void GraphWorker::Wait(Ticket ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, ticket] { return m_pending.count(ticket) == 0; });
}

void GraphWorker::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty(); });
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
        // The first job whose lane is free: the jobs of a lane run in order, one at a time.
        auto next = m_jobs.end();
        m_changed.wait(lock, [this, &next] {
            next = std::find_if(m_jobs.begin(), m_jobs.end(),
                                [this](const Job& j) { return m_busyLanes.count(j.lane) == 0; });
            return next != m_jobs.end() || (m_quit && m_pending.empty());
        });
        // Every job posted runs, also when the worker is asked to end.
        if (next == m_jobs.end())
            return;
        Job job = std::move(*next);
        m_jobs.erase(next);
        m_busyLanes.insert(job.lane);
        lock.unlock();
        job.job();
        job.job = nullptr; // what it holds goes here; then's part goes on the UI thread
        lock.lock();
        m_busyLanes.erase(job.lane);
        m_pending.erase(job.ticket);
        if (job.then)
            m_done.push_back(std::move(job.then));
        m_changed.notify_all();
    }
}

} // namespace tovra
