// The "find faces and plates" job: the detector over every picture of a sequence, its
// proposals linked over time into tracks, each grown by a margin and held a few pictures
// before the first and past the last detection, so that where in doubt more is blurred.
#pragma once

#include "privacy/boxtrack.h"
#include "privacy/boxtracker.h"
#include "privacy/detector.h"
#include "privacy/picturesequence.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tovra::privacy
{

struct FindOptions {
    // Fraction of a proposal's size added on every side (cascades cut faces at the brow).
    double margin = 0.2;
    // Pictures a track is kept before its first and past its last detection; also the
    // longest gap between two detections that still links them.
    int holdPictures = 8;
    // A proposal belongs to a track when it overlaps the track's last box this much.
    double linkOverlap = 0.2;
    // The detector looks at every this many pictures (it costs far more than the tracker);
    // the pictures between two detections of a track are filled in, and the hold counts
    // from the last picture the target may still have been on.
    int detectEvery = 3;
    TrackOptions tracking;
};

// Runs on the caller's thread. The tracks found on channel (ids not yet given), or nullopt
// when cancelled; nothing of a cancelled job is kept.
std::optional<std::vector<BoxTrack>> FindTargets(PictureSequence& pictures, Channel channel,
                                                 Detector& detector, const FindOptions& options,
                                                 const JobControl& control);

// FindTargets on a thread of its own. Constructed and asked on the owner's thread; Done and
// Total may be read at any time (progress); finished is called once on the worker thread
// when the job ends, cancelled or not, and must only post a call to the owner's thread.
class FindWorker
{
public:
    FindWorker(std::unique_ptr<PictureSequence> pictures, Channel channel,
               std::unique_ptr<Detector> detector, FindOptions options,
               std::function<void()> finished = nullptr);
    // Cancels the job and waits for its thread.
    ~FindWorker();
    FindWorker(const FindWorker&) = delete;
    FindWorker& operator=(const FindWorker&) = delete;

    void Cancel() { m_cancel.store(true); }
    int Done() const { return m_done.load(); }
    int Total() const { return m_total.load(); }
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    // Once finished: the tracks, or nullopt when the job was cancelled.
    std::optional<std::vector<BoxTrack>> TakeResult();

private:
    void Run(Channel channel, FindOptions options, std::function<void()> finished);

    std::unique_ptr<PictureSequence> m_pictures;
    std::unique_ptr<Detector> m_detector;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_finished{false};
    std::optional<std::vector<BoxTrack>> m_result;
    std::thread m_thread;
};

} // namespace tovra::privacy
