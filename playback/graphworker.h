// Threads of the player's own that do the pipeline work that can block for a while and
// whose result the UI thread does not wait for: taking a closed graph's pipeline down (its
// streaming threads are joined), stopping a retired graph, the seek to the start of a
// stopped graph, the steps of an asynchronous load, loading the pipeline's parts at start.
//
// Each job runs in a lane, the execution context of one graph (its generation; 0 for the
// player's own work): the jobs of a lane run one at a time in the order posted, the jobs of
// different lanes side by side on up to kThreads threads, so that one graph's work never
// waits behind another's teardown. Post answers a ticket; Wait waits for that job alone.
//
// Threads: Post from any thread (a job or a streaming thread may post the next step of its
// graph); Wait from the UI thread or from a job waiting for another lane; Drain, Reap and
// the destructor on the UI thread. A job never touches a widget; what must go on the UI
// thread after it (a graph, an object the pipeline may have posted to) is its step for Reap.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tovra
{

class GraphWorker
{
public:
    using Ticket = std::uint64_t;
    static constexpr int kThreads = 2;

    GraphWorker() = default;
    // Finishes every job posted, then deletes what they left behind.
    ~GraphWorker();
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    // Runs job after the jobs posted before it in lane. Once it has run, then (empty:
    // nothing) runs on the UI thread at the next Reap: it deletes what the job left behind.
    Ticket Post(std::uint64_t lane, std::function<void()> job, std::function<void()> then = {});
    // Waits until the job of ticket has run (at once for 0 or a job that has run).
    void Wait(Ticket ticket);
    // Waits until every job posted so far has run.
    void Drain();
    // Runs the UI-thread steps of the jobs that have run.
    void Reap();

private:
    struct Job {
        Ticket ticket;
        std::uint64_t lane;
        std::function<void()> job;
        std::function<void()> then;
    };
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::set<Ticket> m_pending;          // posted and not yet run
    std::set<std::uint64_t> m_busyLanes; // lanes with a job running
    std::vector<std::function<void()>> m_done;
    Ticket m_lastTicket = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

} // namespace tovra
