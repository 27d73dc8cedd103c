// A thread of the player's own that does, in the order given, the pipeline work that can
// block for a while and whose result the UI thread does not wait for: taking a closed
// graph's pipeline down (its streaming threads are joined) and the seek to the start of a
// stopped graph.
//
// Threads: Post, Drain, Reap and the destructor are called on the UI thread; the jobs run
// on the worker. A job never touches a widget.
#pragma once

#include <QObject>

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

    // Runs job after the jobs posted before. Once it has run, leftover (a UI-thread
    // object the job's pipeline may still have posted to, or null) is deleted by the next
    // Reap on the UI thread; takes ownership of leftover.
    void Post(std::function<void()> job, QObject* leftover = nullptr);
    // Waits until every job posted so far has run.
    void Drain();
    // Deletes the leftovers of the jobs that have run.
    void Reap();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::function<void()>, QObject*>> m_jobs;
    std::vector<QObject*> m_done;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace tovra
