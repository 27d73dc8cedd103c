// The reading step of an open: what the player's load needs of a recording is made ready
// on a thread of its own, and the answer comes back to the UI thread with the open's
// generation.
//
// That is the recording's source and its telemetry: ReadRecording reads the recording's
// tables from the card with a library handle of the job's own and hands out a source that
// plays straight from the card (the recording holds no file of the card open, and stays
// valid once the job's handle is closed). Only a library without the recording calls makes
// the playable copy instead, into a folder of the job's own under the working folder, so
// that a read given up can never overwrite or delete the copy of a later open; the window
// moves a finished copy into place. What the job finds in its folder when it starts (the
// previous recording's copy, moved there by the window) is deleted first.
//
// Threads: Start, Cancel, Finish and the destructor are called on the UI thread;
// ReadRecording runs on the job's thread and touches only its job.
#pragma once

#include "app/prefetch.h"
#include "catalogue/kuvbinding.h"
#include "playback/mediasource.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovra
{

struct ReadJob {
    // In: the job's own handle on the card (null when nothing is to be copied: the copy
    // was taken from the next row's preparation), the recording and the job's folder.
    std::unique_ptr<KuvBinding> kuv;
    std::string name;
    QString folder; // ends with '/'
    // Out: the recording read from the card (empty when the library refused it or has no
    // recording calls), else where the playable copy lies (in folder; empty without a
    // copy), and the telemetry the library read beside it.
    MediaSource source;
    QString path;
    std::array<uint8_t, kTelemetryBufferSize> gsensor{};
    std::array<uint8_t, kTelemetryBufferSize> gps{};
};

// Job's thread: empties the job's folder, then (when the job has a handle) reads the
// recording from the card, or makes its playable copy, and reads its telemetry.
void ReadRecording(ReadJob& job);

class OpenReader
{
public:
    // done is called on receiver's thread (the UI thread), through its event queue, with the
    // generation given to Start and the finished job; never after the reader is gone. The answer is
    // posted ahead of the window's pending repaints: the open waits for it, and a repaint can wait
    // a few milliseconds more.
    using Done = std::function<void(std::uint64_t generation, std::shared_ptr<ReadJob> job)>;

    OpenReader(QObject* receiver, Done done);
    // Stops every copy, waits for the threads and deletes what they made.
    ~OpenReader();
    OpenReader(const OpenReader&) = delete;
    OpenReader& operator=(const OpenReader&) = delete;

    // Runs ReadRecording(job) on a new thread; the job's folder must exist.
    void Start(std::uint64_t generation, std::shared_ptr<ReadJob> job);
    // Right after Start: when the job started last ends within wait (a card that answers at
    // once, or nothing to read), done runs now, before the window's pending repaints, and
    // its queued answer is dropped; otherwise the answer comes through the event queue.
    // True when done ran.
    bool AnswerIfDoneWithin(std::chrono::microseconds wait);
    // The copy of the job under way is asked to stop; its answer still comes, to be
    // dropped.
    void Cancel();
    // UI thread, in done: the job's thread is joined.
    void Finish(const std::shared_ptr<ReadJob>& job);
    // Tests: every job started from now on rests that long before it reads, so that a
    // command can come while the reading step is under way.
    void SetReadingPauseMs(int ms) { m_readingPauseMs = ms; }
    // The folder of the job for generation under the working folder.
    static QString FolderOf(const QString& workingFolder, std::uint64_t generation);
    // (SweepStaleCopies removes the job folders an earlier run left behind.)

private:
    // What the job's thread and the UI thread share of one job: whether it has ended
    // (under the mutex), and whether done has run for it (UI thread only).
    struct Ending {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool answered = false;
    };
    struct Running {
        std::shared_ptr<ReadJob> job;
        std::uint64_t generation = 0;
        std::shared_ptr<Ending> ending = std::make_shared<Ending>();
        std::thread thread;
    };
    std::unique_ptr<QObject> m_courier; // carries the answers to the UI thread
    Done m_done;
    std::vector<std::unique_ptr<Running>> m_running;
    int m_readingPauseMs = 0;
};

} // namespace tovra
