#include "app/openreader.h"

#include "catalogue/cardrecording.h"
#include "courier/courier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tovra
{

void ReadRecording(ReadJob& job)
{
    // Deleting a long recording's copy takes a while: it is done here, off the UI thread.
    QDir folder(job.folder);
    for (const QString& old : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(old);
    if (!job.kuv)
        return;
    job.kuv->ChooseNotedCard();
    if (job.kuv->HasRecordingCalls()) {
        job.source = CardMediaSource(*job.kuv, job.name, job.gsensor.data(), job.gps.data());
        return;
    }
    job.kuv->Set_Pcfolder(QFile::encodeName(job.folder).constData());
    job.kuv->Make_Play_File(job.name.c_str(), job.gsensor.data(), job.gps.data());
    const QString made = job.folder + QString::fromStdString(job.name);
    if (QFileInfo(made).size() > 0)
        job.path = made;
}

OpenReader::OpenReader(QObject* receiver, Done done)
    : m_courier(MakeAnswerCarrier(receiver)), m_done(std::move(done))
{
}

OpenReader::~OpenReader()
{
    Cancel();
    for (auto& running : m_running) {
        if (running->thread.joinable())
            running->thread.join();
        running->job->kuv.reset();
        QDir(running->job->folder).removeRecursively();
    }
}

QString OpenReader::FolderOf(const QString& workingFolder, std::uint64_t generation)
{
    return workingFolder + QStringLiteral("reading-%1/").arg(generation);
}

void OpenReader::Start(std::uint64_t generation, std::shared_ptr<ReadJob> job)
{
    auto running = std::make_unique<Running>();
    running->job = job;
    running->generation = generation;
    QObject* courier = m_courier.get();
    std::shared_ptr<Ending> ending = running->ending;
    Done* done = &m_done;
    const int pauseMs = m_readingPauseMs;
    running->thread = std::thread([job, generation, courier, ending, done, pauseMs] {
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        ReadRecording(*job);
        {
            std::lock_guard<std::mutex> lock(ending->mutex);
            ending->done = true;
        }
        ending->ended.notify_all();
        // The answer runs on the UI thread; a reader gone by then (its destructor runs on
        // the UI thread too, joins this thread and deletes the courier with the answers
        // still queued for it) answers nothing, and nor does a job answered at once.
        PostAnswer(
            courier,
            [job, generation, ending, done] {
                if (std::exchange(ending->answered, true))
                    return;
                (*done)(generation, job);
            },
            Qt::HighEventPriority);
    });
    m_running.push_back(std::move(running));
}

bool OpenReader::AnswerIfDoneWithin(std::chrono::microseconds wait)
{
    if (m_running.empty())
        return false;
    const Running& last = *m_running.back();
    const std::shared_ptr<Ending> ending = last.ending;
    {
        std::unique_lock<std::mutex> lock(ending->mutex);
        if (!ending->ended.wait_for(lock, wait, [&] { return ending->done; }))
            return false;
    }
    if (std::exchange(ending->answered, true))
        return false;
    m_done(last.generation, last.job);
    return true;
}

void OpenReader::Cancel()
{
    for (auto& running : m_running)
        if (running->job->kuv)
            running->job->kuv->Stop_Make_Play_File();
}

void OpenReader::Finish(const std::shared_ptr<ReadJob>& job)
{
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [&](const auto& running) { return running->job == job; });
    if (it == m_running.end())
        return;
    if ((*it)->thread.joinable())
        (*it)->thread.join();
    // No call is left on the handle once its thread has ended.
    (*it)->job->kuv.reset();
    m_running.erase(it);
}

} // namespace tovra
