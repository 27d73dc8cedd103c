/*
 * Searches a sequence at a fixed step and links the detector's boxes into tracks. At each searched
 * picture, open tracks first take their best matching proposals, leftover proposals start new
 * tracks, and tracks unseen for too long are closed. Closing extends a track at both ends with the
 * tracker and moves it to the result. The worker runs this scan on its own thread and shares
 * progress, cancel and finished flags with its owner through atomics.
 */
#include "privacy/findtargets.h"

#include <algorithm>
#include <cmath>

namespace tovra::privacy
{

namespace
{

// A track that can still take proposals; lastRect is the box at lastSeen with its margin already
// added.
struct Open {
    BoxTrack track;
    int firstSeen = 0;
    int lastSeen = 0;
    cv::Rect lastRect;
};

cv::Rect Between(const cv::Rect& a, const cv::Rect& b, double t)
{
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return cv::Rect(mix(a.x, b.x), mix(a.y, b.y), mix(a.width, b.width), mix(a.height, b.height));
}

// Pictures with no detection between two linked ones are filled by the straight way from
// one box to the other.
void FillGap(Open& open, int picture, const cv::Rect& rect, PictureSequence& pictures)
{
    const int gap = picture - open.lastSeen;
    for (int i = open.lastSeen + 1; i < picture; ++i) {
        // From lastSeen 6 to picture 9 the gap is 3, so pictures 7 and 8 get t = 1/3 and 2/3; an x
        // going from 100 to 110 becomes 103 and 107.
        const double t = double(i - open.lastSeen) / gap;
        open.track.boxes[i] = {Between(open.lastRect, rect, t), BoxState::Held, pictures.TimeMs(i)};
    }
}

// Keeps the box a few pictures before the first and past the last detection, following the
// target with the tracker where it can.
bool Hold(Open& open, PictureSequence& pictures, const FindOptions& options,
          const JobControl& control)
{
    // Up to detectEvery - 1 pictures after a detection go unsearched, and the target may still be
    // on them. The defaults give 8 + 3 - 1 = 10 pictures.
    const int hold = options.holdPictures + std::max(1, options.detectEvery) - 1;
    if (hold <= 0)
        return true;
    const cv::Rect first = open.track.boxes.at(open.firstSeen).rect;
    // The cancel flag is passed on but no progress callback, so following does not disturb the
    // scan's own count.
    const auto head = Follow(pictures, open.firstSeen, first, -1, open.firstSeen - hold - 1,
                             BoxState::Held, options.tracking, JobControl{control.cancel, {}});
    const auto tail = Follow(pictures, open.lastSeen, open.lastRect, +1, open.lastSeen + hold + 1,
                             BoxState::Held, options.tracking, JobControl{control.cancel, {}});
    if (!head || !tail)
        return false;
    for (const auto* part : {&*head, &*tail}) {
        for (const auto& [picture, box] : *part) {
            // Past a detection the box is held, not lost: the detector has no target to lose.
            open.track.boxes[picture] = {box.rect, BoxState::Held, box.timeMs};
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<BoxTrack>> FindTargets(PictureSequence& pictures, Channel channel,
                                                 Detector& detector, const FindOptions& options,
                                                 const JobControl& control)
{
    std::vector<BoxTrack> found;
    std::vector<Open> open;
    const int count = pictures.Count();
    const auto close = [&](Open& o) {
        if (!Hold(o, pictures, options, control))
            return false;
        found.push_back(std::move(o.track));
        return true;
    };
    cv::Mat picture;
    for (int i = 0; i < count; ++i) {
        if (control.Cancelled())
            return std::nullopt;
        // The last picture is searched even off the step: 11 pictures at a step of 3 give 0, 3, 6,
        // 9 and 10.
        if (i % std::max(1, options.detectEvery) != 0 && i != count - 1) {
            control.Report(i + 1, count);
            continue;
        }
        std::vector<Proposal> proposals;
        // An unreadable picture counts as one without proposals.
        if (pictures.Read(i, picture) && !picture.empty())
            proposals = detector.Detect(picture);
        const cv::Size size = picture.size();
        std::vector<bool> taken(proposals.size(), false);
        // Each open track takes the proposal of its kind that overlaps it most.
        for (Open& o : open) {
            int best = -1;
            double bestOverlap = options.linkOverlap;
            for (size_t p = 0; p < proposals.size(); ++p) {
                if (taken[p] || proposals[p].kind != o.track.kind)
                    continue;
                // Grown before comparing, because lastRect carries the margin too.
                const double overlap =
                    IoU(Grow(proposals[p].rect, options.margin, size), o.lastRect);
                if (overlap >= bestOverlap) {
                    bestOverlap = overlap;
                    best = int(p);
                }
            }
            if (best < 0)
                continue;
            taken[size_t(best)] = true;
            const cv::Rect rect = Grow(proposals[size_t(best)].rect, options.margin, size);
            // Must run before lastSeen and lastRect change, as it fills from their old values.
            FillGap(o, i, rect, pictures);
            o.track.boxes[i] = {rect, BoxState::Tracked, pictures.TimeMs(i)};
            o.lastSeen = i;
            o.lastRect = rect;
        }
        for (size_t p = 0; p < proposals.size(); ++p) {
            if (taken[p])
                continue;
            Open o;
            o.track.channel = channel;
            o.track.kind = proposals[p].kind;
            o.lastRect = Grow(proposals[p].rect, options.margin, size);
            o.firstSeen = o.lastSeen = i;
            o.track.boxes[i] = {o.lastRect, BoxState::Tracked, pictures.TimeMs(i)};
            open.push_back(std::move(o));
        }
        for (auto it = open.begin(); it != open.end();) {
            // Comes after linking: with a hold of 8 and a step of 3, a track last seen at 0 can
            // still link at 9, and is closed there if it did not.
            if (i - it->lastSeen > options.holdPictures) {
                if (!close(*it))
                    return std::nullopt;
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        control.Report(i + 1, count);
    }
    for (Open& o : open) {
        if (!close(o))
            return std::nullopt;
    }
    if (control.Cancelled())
        return std::nullopt;
    return found;
}

FindWorker::FindWorker(std::unique_ptr<PictureSequence> pictures, Channel channel,
                       std::unique_ptr<Detector> detector, FindOptions options,
                       std::function<void()> finished)
    : m_pictures(std::move(pictures)), m_detector(std::move(detector))
{
    // Set before the thread starts, so Total is right from the outset.
    m_total.store(m_pictures->Count());
    m_thread = std::thread(&FindWorker::Run, this, channel, options, std::move(finished));
}

FindWorker::~FindWorker()
{
    // Without the cancel, the join would wait for the whole job. The thread must end before the
    // members it uses are destroyed.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void FindWorker::Run(Channel channel, FindOptions options, std::function<void()> finished)
{
    const JobControl control{&m_cancel, [this](int done, int total) {
                                 m_done.store(done);
                                 m_total.store(total);
                             }};
    auto result = FindTargets(*m_pictures, channel, *m_detector, options, control);
    m_result = m_cancel.load() ? std::nullopt : std::move(result);
    // Stored after m_result with release order, so an owner that sees Finished also sees the
    // complete result.
    m_finished.store(true, std::memory_order_release);
    if (finished)
        finished();
}

std::optional<std::vector<BoxTrack>> FindWorker::TakeResult()
{
    if (!Finished())
        return std::nullopt;
    // Empties m_result, so a second call gives nullopt.
    return std::exchange(m_result, std::nullopt);
}

} // namespace tovra::privacy
