/*
 * Prepares one recording on a worker thread and hands the result to the UI thread. Start launches
 * Run, which reports through an atomic word holding generation and state; TakePrepared and
 * PreparedSource use the result once the state and the worker's done flag agree. Cancel and Forget
 * raise the generation, so an outdated worker can no longer change the state, and set the worker
 * aside. ReapFinished joins such workers later, when they have ended, so the UI thread need not
 * wait for a copy.
 */
#include "app/prefetch.h"

#include "base/diagnostic.h"
#include "catalogue/cardrecording.h"
#include "catalogue/recordingname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace tovra
{

Prefetch::~Prefetch()
{
    // All workers are asked to stop before the first join. Those set aside by Forget have not been
    // asked before, and Run uses this object, so none may outlive it.
    if (m_current)
        m_current->kuv->Stop_Make_Play_File();
    for (auto& w : m_retired)
        w->kuv->Stop_Make_Play_File();
    JoinAll();
}

void Prefetch::SetState(int state)
{
    // A failed exchange reloads cur, so a change made by the worker in between is not lost. Only
    // the low byte is replaced.
    uint64_t cur = m_word.load();
    while (!m_word.compare_exchange_weak(cur, (cur & ~uint64_t(0xff)) | uint64_t(state & 0xff))) {
    }
}

bool Prefetch::SetStateFor(uint64_t generation, int state)
{
    uint64_t cur = m_word.load();
    for (;;) {
        // Checked again on each retry: a worker of generation 3 gives up as soon as the word
        // carries 4.
        if ((cur >> 8) != generation)
            return false;
        if (m_word.compare_exchange_weak(cur, generation << 8 | uint64_t(state & 0xff)))
            return true;
    }
}

QString Prefetch::FolderOf(const QString& workingFolder, uint64_t generation)
{
    // No separator is added, so workingFolder must end with '/'.
    return workingFolder + QString("prefetch-%1/").arg(generation);
}

void Prefetch::SweepFolders(const QString& workingFolder)
{
    QDir dir(workingFolder);
    // Folders are matched by name alone, whether in use or not, so this must run before a worker
    // is started.
    for (const QString& sub : dir.entryList({"prefetch-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(dir.filePath(sub)).removeRecursively();
}

void Prefetch::Start(KuvBinding& kuv, const QString& workingFolder, const NextRow& row)
{
    ReapFinished();
    // A finished worker also blocks a new one until Cancel or Forget sets it aside.
    if (m_current)
        return;
    auto worker = std::make_shared<Worker>();
    // The worker's handle shares the card as the window's handle read it; with a library
    // that cannot share, the worker chooses the card itself (that reads the card's index).
    worker->kuv = kuv.OpenSibling(false);
    worker->generation = m_word.load() >> 8;
    worker->folder = FolderOf(workingFolder, worker->generation);
    worker->name = row.name.toStdString();
    m_current = worker;
    // The fields above must be filled before the thread starts, since Run reads them without a
    // lock. The thread's own shared_ptr keeps the worker alive.
    worker->thread = std::thread(&Prefetch::Run, this, worker, row);
}

void Prefetch::End(Worker& w)
{
    if (w.thread.joinable())
        w.thread.join();
    w.kuv.reset(); // no call is left on the handle once its worker has ended
    QDir(w.folder).removeRecursively();
}

void Prefetch::Run(Prefetch* self, std::shared_ptr<Worker> w, NextRow row)
{
    KuvBinding* kuv = w->kuv.get();
    // Done on the worker because it may read the card's index, which would hold up the UI thread.
    kuv->ChooseNotedCard();
    const uint64_t gen = w->generation;
    // done comes last: it tells the UI thread that the results can be read and the thread joined.
    auto finish = [&](int state) {
        self->SetStateFor(gen, state);
        w->done = true;
    };
    self->SetStateFor(gen, kPrefetchStarted);
    base::Diagnostic("OpenNextFile 0 \n");
    base::Diagnostic("OpenNextFile 1 %d>%d \n", row.row, row.rowCount);
    // Rows count from 0: with 5 rows, row 5 lies past the end.
    if (row.row >= row.rowCount) {
        base::Diagnostic("error 1 \n");
        return finish(kPrefetchNothing);
    }
    if (row.rowCount <= 0) {
        base::Diagnostic("error 2 \n");
        return finish(kPrefetchNothing);
    }
    base::Diagnostic("OpenNextFile 2 \n");
    if (row.label == "F") {
        base::Diagnostic("error 3 \n");
        return finish(kPrefetchNothing);
    }
    const std::optional<PlaybackKind> kind = PlaybackKindOfName(std::string_view(w->name));
    if (kind == PlaybackKind::Photo)
        return finish(kPrefetchNothing);
    if (!kind) {
        base::Diagnostic("error 4 \n");
        return finish(kPrefetchNothing);
    }
    const std::string folder = w->folder.toStdString();
    base::Diagnostic("OpenNextFile 3 \n");
    base::Diagnostic("OpenNextFile bgeing %s, %s \n", folder.c_str(), w->name.c_str());
    // Last check before the card is read; a preparation already cancelled ends here without
    // creating a folder.
    if (!self->SetStateFor(gen, kPrefetchCopying)) {
        w->done = true;
        return;
    }
    if (const int pause = self->m_readingPauseMs.load(); pause > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    int ret = 0;
    if (kuv->HasRecordingCalls()) {
        // Read in place: nothing is written; the player cues the source aside.
        w->source = CardMediaSource(*kuv, w->name, w->gsensor.data(), w->gps.data());
        ret = w->source.IsEmpty() ? 0 : 1;
    } else {
        QDir().mkpath(w->folder);
        kuv->Set_Pcfolder(folder.c_str());
        ret = kuv->Make_Play_File(w->name.c_str(), w->gsensor.data(), w->gps.data());
    }
    // ret is only printed. The state becomes kPrefetchDone even after a failed read, so
    // TakePrepared checks the source or the file itself.
    base::Diagnostic("ret %d \n", ret);
    base::Diagnostic("m_strNextFile %s%s, \n", folder.c_str(), w->name.c_str());
    if (!self->SetStateFor(gen, kPrefetchDone)) {
        // Thrown away while it ran: nothing of it may stay behind.
        QDir(w->folder).removeRecursively();
    }
    w->done = true;
}

void Prefetch::Retire()
{
    // The list keeps the worker alive until it is joined; destroying a std::thread that is still
    // joinable ends the program.
    if (m_current)
        m_retired.push_back(std::move(m_current));
    m_current.reset();
}

void Prefetch::ReapFinished()
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->done) {
            End(**it);
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
}

void Prefetch::Cancel()
{
    // A new generation first, so the running worker can no longer report success.
    const uint64_t next = (m_word.load() >> 8) + 1;
    // Load and store need not be one step: only the UI thread changes the generation, and a state
    // written by the worker in between is to be replaced anyway.
    m_word.store(next << 8 | kPrefetchCancelling);
    if (m_current)
        m_current->kuv->Stop_Make_Play_File();
    Retire();
    ReapFinished();
    SetState(kPrefetchIdle);
}

void Prefetch::Forget()
{
    const uint64_t next = (m_word.load() >> 8) + 1;
    m_word.store(next << 8 | kPrefetchIdle);
    // Once reaped, the worker's folder is deleted, along with a copy that was not taken.
    Retire();
    ReapFinished();
}

bool Prefetch::TakePrepared(const QString& name, const QString& path, uint8_t* gsensor,
                            uint8_t* gps, MediaSource& source)
{
    // The state turns to kPrefetchDone shortly before done is set, so both are needed before the
    // worker's buffers are read.
    if (State() != kPrefetchDone || !m_current || !m_current->done ||
        m_current->name != name.toStdString())
        return false;
    if (m_current->kuv->HasRecordingCalls()) {
        if (m_current->source.IsEmpty())
            return false;
        source = m_current->source;
        std::memcpy(gsensor, m_current->gsensor.data(), kTelemetryBufferSize);
        std::memcpy(gps, m_current->gps.data(), kTelemetryBufferSize);
        return true;
    }
    const QString prepared = m_current->folder + name;
    // A missing file has size 0 too, so this also catches a copy that was never made.
    if (QFileInfo(prepared).size() <= 0)
        return false;
    // QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::rename(prepared, path))
        return false;
    std::memcpy(gsensor, m_current->gsensor.data(), kTelemetryBufferSize);
    std::memcpy(gps, m_current->gps.data(), kTelemetryBufferSize);
    source = MediaSource(path);
    return true;
}

MediaSource Prefetch::PreparedSource(const QString& name) const
{
    if (State() != kPrefetchDone || !m_current || !m_current->done ||
        m_current->name != name.toStdString())
        return {};
    if (!m_current->source.IsEmpty())
        return m_current->source;
    // The copy stays in the worker's folder, so this source holds only until the copy is taken or
    // the worker is reaped.
    const QString prepared = m_current->folder + name;
    return QFileInfo(prepared).size() > 0 ? MediaSource(prepared) : MediaSource();
}

void Prefetch::JoinAll()
{
    // The current worker joins the list so that one loop ends them all. No copy is asked to stop
    // here; each runs to its end.
    Retire();
    for (auto& w : m_retired)
        End(*w);
    m_retired.clear();
}

} // namespace tovra
