// The one shape of long work: the work runs on a thread of its own, and its answer comes back
// to the owner's thread through the owner's event queue, with the generation the job was
// given. A generation given up (Drop) still runs to its end, but its answer is dropped; no
// answer runs once the courier is gone.
//
// PostAnswer is the carrying part alone, for work that runs on threads of its own making
// (the open's reading step keeps its own threads so that it can answer at once).
//
// Threads: the courier is made, used and destroyed on the owner's thread (the UI thread);
// work runs on the job's thread and must touch only what it was handed; answers run on the
// owner's thread.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tovra
{

// A QObject that runs the answers posted to it on its own thread.
std::unique_ptr<QObject> MakeAnswerCarrier(QObject* receiver);
// Any thread: answer runs on the carrier's thread, unless the carrier is destroyed first (its
// queued answers go with it).
void PostAnswer(QObject* carrier, std::function<void()> answer,
                int priority = Qt::NormalEventPriority);

class Courier
{
public:
    // Work aside, then its answer on the owner's thread.
    using Work = std::function<void()>;
    using Answer = std::function<void(std::uint64_t generation)>;

    // Answers come on receiver's thread.
    explicit Courier(QObject* receiver);
    // Waits for the work under way (its answers are dropped).
    ~Courier();
    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;

    // Runs work on a new thread; when it has ended, answer(generation) runs on the owner's
    // thread, unless the generation was dropped by then.
    void Run(std::uint64_t generation, Work work, Answer answer);
    // The answers of generation still to come are dropped.
    void Drop(std::uint64_t generation);
    // Jobs whose answer has not run yet (dropped ones included until their thread ends).
    std::size_t Pending() const { return m_jobs.size(); }

private:
    struct Job {
        std::uint64_t generation = 0;
        bool dropped = false;
        std::thread thread;
    };
    void Answered(Job* job, const Answer& answer);

    std::unique_ptr<QObject> m_carrier;
    std::vector<std::unique_ptr<Job>> m_jobs;
};

} // namespace tovra
