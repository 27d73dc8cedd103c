#include "app/openreader.h"

#include "catalogue/cardrecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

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

OpenReader::OpenReader(QObject* receiver, Done done) : m_receiver(receiver), m_done(std::move(done))
{
}

OpenReader::~OpenReader()
{
    *m_alive = false;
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
    QObject* receiver = m_receiver;
    std::shared_ptr<bool> alive = m_alive;
    Done* done = &m_done;
    running->thread = std::thread([job, generation, receiver, alive, done] {
        ReadRecording(*job);
        // The answer runs on the UI thread; a reader gone by then (its destructor runs on
        // the UI thread too, and joins this thread) answers nothing.
        QMetaObject::invokeMethod(
            receiver,
            [job, generation, alive, done] {
                if (*alive)
                    (*done)(generation, job);
            },
            Qt::QueuedConnection);
    });
    m_running.push_back(std::move(running));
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
