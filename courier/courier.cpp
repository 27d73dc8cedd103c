#include "courier/courier.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

namespace tovra
{
namespace
{

const QEvent::Type kAnswerType = static_cast<QEvent::Type>(QEvent::registerEventType());

class AnswerEvent : public QEvent
{
public:
    explicit AnswerEvent(std::function<void()> run) : QEvent(kAnswerType), m_run(std::move(run)) {}
    void Run() { m_run(); }

private:
    std::function<void()> m_run;
};

class Carrier : public QObject
{
public:
    using QObject::QObject;
    bool event(QEvent* event) override
    {
        if (event->type() != kAnswerType)
            return QObject::event(event);
        static_cast<AnswerEvent*>(event)->Run();
        return true;
    }
};

} // namespace

std::unique_ptr<QObject> MakeAnswerCarrier(QObject* receiver)
{
    auto carrier = std::make_unique<Carrier>();
    if (receiver)
        carrier->moveToThread(receiver->thread());
    return carrier;
}

void PostAnswer(QObject* carrier, std::function<void()> answer, int priority)
{
    QCoreApplication::postEvent(carrier, new AnswerEvent(std::move(answer)), priority);
}

Courier::Courier(QObject* receiver) : m_carrier(MakeAnswerCarrier(receiver)) {}

Courier::~Courier()
{
    for (auto& job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
    // The carrier goes after the threads: no thread posts to it any more, and the answers
    // still queued for it are deleted with it.
    m_carrier.reset();
}

void Courier::Run(std::uint64_t generation, Work work, Answer answer)
{
    auto job = std::make_unique<Job>();
    job->generation = generation;
    Job* raw = job.get();
    QObject* carrier = m_carrier.get();
    // The job outlives its thread: it leaves m_jobs only in its answer, on the owner's
    // thread, or with the courier, which joins the thread first.
    job->thread = std::thread(
        [this, raw, carrier, work = std::move(work), answer = std::move(answer)]() mutable {
            work();
            PostAnswer(carrier, [this, raw, answer = std::move(answer)] { Answered(raw, answer); });
        });
    m_jobs.push_back(std::move(job));
}

void Courier::Drop(std::uint64_t generation)
{
    for (auto& job : m_jobs)
        if (job->generation == generation)
            job->dropped = true;
}

void Courier::Answered(Job* job, const Answer& answer)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                           [&](const auto& held) { return held.get() == job; });
    if (it == m_jobs.end())
        return;
    // The thread has posted this answer as its last step: joining it is at once.
    std::unique_ptr<Job> ended = std::move(*it);
    m_jobs.erase(it);
    if (ended->thread.joinable())
        ended->thread.join();
    if (!ended->dropped)
        answer(ended->generation);
}

} // namespace tovra
