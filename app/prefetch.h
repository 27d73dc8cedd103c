// The preparation of the next row on a worker thread while the current recording plays:
// the worker reads the recording's tables and telemetry from the card and hands out its
// source, which the player then cues aside; only a library without the recording calls
// makes the row's playable copy instead. Its state (PrefetchState) is the value the
// playback control polls (kPrefetchDone: the next row is cued or copied).
//
// Each preparation writes into a folder of its own under the working folder, so a
// preparation that was thrown away can never overwrite or delete a copy the user opened in
// the meantime; a finished one is moved into place when its row is opened. A preparation
// carries the generation it was started in; once the playback control cancels or forgets
// it, its late results are discarded.
//
// Each worker works on a library handle of its own, opened on the same card, so the output
// folder it sets can never redirect a copy that the window or a Save job makes, nor theirs
// its copy. The handle is closed once the worker has ended.
//
// Threads: every member function is called on the UI thread; the worker only calls the
// library and writes its own buffers and the state word.
#pragma once

#include "app/windowstate.h"
#include "catalogue/kuvbinding.h"
#include "media/telemetrybuffer.h"
#include "playback/mediasource.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovra
{

class Prefetch
{
public:
    // The row to prepare, read on the UI thread when the worker starts.
    struct NextRow {
        int row = 0;      // m_nFileRow + 1
        int rowCount = 0; // rows of the file list
        QString name;     // column 3
        QString label;    // column 4
    };

    Prefetch() = default;
    ~Prefetch();
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    int State() const { return static_cast<int>(m_word.load() & 0xff); }
    // Sets the state from the UI thread; a running preparation keeps its generation.
    void SetState(int state);
    // True while a worker object exists (m_pPrefetchWorker in the playback control).
    bool HasWorker() const { return m_current != nullptr; }

    // Starts a worker for the row unless one exists; the worker gets its own handle on
    // the card that kuv has chosen.
    void Start(KuvBinding& kuv, const QString& workingFolder, const NextRow& row);
    // Throws the preparation away: asks the library to stop the worker's copy, forgets the
    // worker (without waiting for it) and leaves the state kPrefetchIdle.
    void Cancel();
    // Forgets a finished worker whose result is not used; the state becomes kPrefetchIdle.
    void Forget();

    // When the state is kPrefetchDone and the prepared row is the named one: gives its
    // source (a prepared copy is first moved to path, and the source is that file) and
    // copies its telemetry into the two buffers. Answers whether it did.
    bool TakePrepared(const QString& name, const QString& path, uint8_t* gsensor, uint8_t* gps,
                      MediaSource& source);
    // When the state is kPrefetchDone and the prepared row is the named one: its source
    // (the card recording, or the copy where it lies until it is taken); empty otherwise.
    MediaSource PreparedSource(const QString& name) const;
    // Where the preparations of this run live (removed at start-up with the stale copies).
    static QString FolderOf(const QString& workingFolder, uint64_t generation);
    static void SweepFolders(const QString& workingFolder);

    // Waits for every worker to end (tests).
    void JoinAll();
    // Tests: each worker from now on rests this long in kPrefetchCopying before it reads, so
    // that a test can act while a preparation is under way (reading in place takes a few
    // milliseconds).
    void SetReadingPauseMs(int ms) { m_readingPauseMs = ms; }

private:
    std::atomic<int> m_readingPauseMs{0};
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
        std::unique_ptr<KuvBinding> kuv; // the worker's own handle
        uint64_t generation = 0;
        std::string name;
        QString folder;
        std::array<uint8_t, kTelemetryBufferSize> gsensor{};
        std::array<uint8_t, kTelemetryBufferSize> gps{};
        MediaSource source; // the card recording, when the library reads it in place
    };

    // Worker side: sets the state only while the generation is still current.
    bool SetStateFor(uint64_t generation, int state);
    static void Run(Prefetch* self, std::shared_ptr<Worker> worker, NextRow row);
    static void End(Worker& worker);
    void Retire();
    void ReapFinished();

    std::atomic<uint64_t> m_word{0}; // generation << 8 | state
    std::shared_ptr<Worker> m_current;
    std::vector<std::shared_ptr<Worker>> m_retired;
};

} // namespace tovra
