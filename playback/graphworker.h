// A thread of the player's own that does, in the order given, the pipeline work that can
// block for a while and whose result the UI thread does not wait for: taking a closed
// graph's pipeline down (its streaming threads are joined), stopping a retired graph, the
// seek to the start of a stopped graph, loading the pipeline's parts at start.
//
// Threads: Post, Drain, Reap and the destructor are called on the UI thread; the jobs run
// on the worker. A job never touches a widget; what must go on the UI thread after it (a
// graph, an object the pipeline may have posted to) is its step for Reap.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovra
{

class GraphWorker
{
public:
    GraphWorker() = default;
    // Finishes every job posted, then deletes what they left behind.
    ~GraphWorker();
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    // Runs job after the jobs posted before. Once it has run, then (empty: nothing) runs
    // on the UI thread at the next Reap: it deletes what the job left behind.
    void Post(std::function<void()> job, std::function<void()> then = {});
    // Waits until every job posted so far has run.
    void Drain();
    // Runs the UI-thread steps of the jobs that have run.
    void Reap();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_jobs;
    std::vector<std::function<void()>> m_done;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace tovra
