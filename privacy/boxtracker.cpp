#include "privacy/boxtracker.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace tovra::privacy
{

namespace
{

// A box that changes its size by more than this between two pictures has jumped to
// something else: the target counts as lost.
constexpr double kMaxSizeStep = 1.6;

cv::Ptr<cv::Tracker> MakeTracker(TrackerMethod method)
{
    if (method == TrackerMethod::Kcf)
        return cv::TrackerKCF::create();
    // Gradients and grey levels follow plates and faces as well as the full set of
    // features on the reduced copy, at half the cost; the segmentation by colour lets a
    // white plate's box shrink onto its text.
    cv::TrackerCSRT::Params params;
    params.use_segmentation = false;
    params.use_color_names = false;
    params.use_hog = true;
    params.use_gray = true;
    return cv::TrackerCSRT::create(params);
}

// How like the target a box's content still is: the correlation of its grey levels with
// those of the box where the target was known (the key point, and a recent picture on
// which it was clearly seen). A tracker keeps reporting a place when the target has gone
// behind something or out of the picture; this tells it.
class Likeness
{
public:
    void Reset(const cv::Mat& picture, const cv::Rect& box)
    {
        m_first = Patch(picture, box);
        m_recent = m_first;
    }
    double Score(const cv::Mat& picture, const cv::Rect& box) const
    {
        const cv::Mat patch = Patch(picture, box);
        return std::max(Correlation(patch, m_first), Correlation(patch, m_recent));
    }
    void Refresh(const cv::Mat& picture, const cv::Rect& box) { m_recent = Patch(picture, box); }

private:
    static cv::Mat Patch(const cv::Mat& picture, const cv::Rect& box)
    {
        const cv::Rect inside = box & cv::Rect(cv::Point(0, 0), picture.size());
        cv::Mat grey;
        cv::Mat out;
        if (inside.empty())
            return cv::Mat(kPatch, kPatch, CV_8U, cv::Scalar(0));
        cv::cvtColor(picture(inside), grey, cv::COLOR_BGR2GRAY);
        cv::resize(grey, out, cv::Size(kPatch, kPatch), 0, 0, cv::INTER_AREA);
        return out;
    }
    static double Correlation(const cv::Mat& a, const cv::Mat& b)
    {
        cv::Mat r;
        cv::matchTemplate(a, b, r, cv::TM_CCOEFF_NORMED);
        return r.at<float>(0, 0);
    }
    static constexpr int kPatch = 24;
    cv::Mat m_first;
    cv::Mat m_recent;
};

// Below this likeness the box holds something else; above the second, the picture is a
// fresh reference of the target.
constexpr double kUnlike = 0.3;
constexpr double kClearlySeen = 0.6;
// Pictures in a row below kUnlike before the target counts as lost (a passing shadow).
constexpr int kUnlikeRun = 3;
constexpr int kRefreshEvery = 10;
// The change of the box's size, as a factor of the copy's scale, that asks for a new copy.
constexpr double kRescaleStep = 1.5;

double ScaleFor(const cv::Rect& rect, const TrackOptions& options)
{
    const double area = std::max(1, rect.area());
    double s = std::sqrt(options.workArea / area);
    const int shorter = std::min(rect.width, rect.height);
    if (shorter > 0)
        s = std::max(s, double(options.minWorkSide) / shorter);
    return std::min(1.0, s);
}

cv::Rect Scaled(const cv::Rect& r, double s)
{
    return cv::Rect(int(std::lround(r.x * s)), int(std::lround(r.y * s)),
                    std::max(1, int(std::lround(r.width * s))),
                    std::max(1, int(std::lround(r.height * s))));
}

// The tracker's copy: grey (its features are gradients and grey levels, and a third of
// the data costs a third to scale), reduced by s.
void Reduce(const cv::Mat& picture, double s, cv::Mat& grey, cv::Mat& out)
{
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    if (s < 1.0)
        cv::resize(grey, grey, cv::Size(), s, s, s < 0.5 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // CSRT takes three channels only.
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
}

bool Plausible(const cv::Rect& now, const cv::Rect& before, cv::Size picture)
{
    if (now.width <= 0 || now.height <= 0)
        return false;
    const double ratio = double(now.area()) / std::max(1, before.area());
    if (ratio > kMaxSizeStep * kMaxSizeStep || ratio < 1.0 / (kMaxSizeStep * kMaxSizeStep))
        return false;
    // A box that has left the picture has nothing left to follow.
    return (now & cv::Rect(cv::Point(0, 0), picture)).area() * 2 >= now.area();
}

} // namespace

std::optional<FollowedBoxes> Follow(PictureSequence& pictures, int from, const cv::Rect& rect,
                                    int step, int stop, BoxState followState,
                                    const TrackOptions& options, const JobControl& control)
{
    FollowedBoxes out;
    const int count = pictures.Count();
    if (stop < 0 || stop > count)
        stop = step > 0 ? count : -1;
    const int total = std::abs(stop - from) - 1;
    cv::Mat picture;
    cv::Mat grey;
    cv::Mat reduced;
    if (total <= 0)
        return out;
    const bool readable = pictures.Read(from, picture) && !picture.empty();
    const cv::Size size = picture.size();
    const cv::Rect start = readable ? rect & cv::Rect(cv::Point(0, 0), size) : cv::Rect();
    if (start.empty()) {
        // Nothing to follow from (a damaged picture, a box outside it): the box stays.
        for (int i = from + step; i != stop; i += step) {
            if (control.Cancelled())
                return std::nullopt;
            out.emplace_back(i, PictureBox{rect, BoxState::Lost, pictures.TimeMs(i)});
        }
        return out;
    }
    double s = ScaleFor(start, options);
    Reduce(picture, s, grey, reduced);
    cv::Ptr<cv::Tracker> tracker = MakeTracker(options.method);
    tracker->init(reduced, Scaled(start, s));

    Likeness likeness;
    likeness.Reset(picture, start);

    cv::Rect last = start;
    cv::Rect lastSeen = start;
    bool lost = false;
    int unlike = 0;
    int done = 0;
    for (int i = from + step; i != stop; i += step) {
        if (control.Cancelled())
            return std::nullopt;
        PictureBox box{lastSeen, BoxState::Lost, pictures.TimeMs(i)};
        if (!lost && pictures.Read(i, picture) && picture.size() == size) {
            Reduce(picture, s, grey, reduced);
            cv::Rect found;
            if (tracker->update(reduced, found)) {
                const cv::Rect full = Scaled(found, 1.0 / s);
                if (Plausible(full, last, size)) {
                    last = full & cv::Rect(cv::Point(0, 0), size);
                    box = {last, followState, box.timeMs};
                } else {
                    lost = true;
                }
            } else {
                lost = true;
            }
            if (!lost) {
                const double score = likeness.Score(picture, last);
                if (score < kUnlike) {
                    lost = ++unlike >= kUnlikeRun;
                } else {
                    unlike = 0;
                    lastSeen = last;
                    // The target has grown or shrunk so far that the copy's scale no longer
                    // suits it: the tracker starts afresh on a copy scaled for its new size.
                    const double want = ScaleFor(last, options);
                    if (want > s * kRescaleStep || want * kRescaleStep < s) {
                        s = want;
                        Reduce(picture, s, grey, reduced);
                        tracker = MakeTracker(options.method);
                        tracker->init(reduced, Scaled(last, s));
                    }
                    if (score >= kClearlySeen && done % kRefreshEvery == 0)
                        likeness.Refresh(picture, last);
                }
            }
        } else {
            // A picture that cannot be read breaks the tracker's model of the target.
            lost = true;
        }
        if (lost) {
            // The pictures since the target was last seen were following something else.
            const size_t since = std::min(out.size(), size_t(std::max(0, unlike - 1)));
            for (size_t k = out.size() - since; k < out.size(); ++k)
                out[k].second = {lastSeen, BoxState::Lost, out[k].second.timeMs};
            unlike = 0;
            box = {lastSeen, BoxState::Lost, box.timeMs};
        }
        out.emplace_back(i, box);
        control.Report(++done, total);
    }
    return out;
}

bool Retrack(BoxTrack& track, int key, PictureSequence& pictures, const TrackOptions& options,
             const JobControl& control)
{
    const PictureBox* start = track.At(key);
    if (!start || start->state != BoxState::User)
        return false;
    const int before = track.KeyBefore(key).value_or(-1);
    const int after = track.KeyAfter(key).value_or(pictures.Count());
    const int total = std::max(0, after - before - 2);
    int doneForward = 0;
    JobControl forwardControl{control.cancel, [&](int done, int) {
                                  doneForward = done;
                                  control.Report(done, total);
                              }};
    const auto forward =
        Follow(pictures, key, start->rect, +1, after, BoxState::Tracked, options, forwardControl);
    if (!forward)
        return false;
    JobControl backwardControl{control.cancel,
                               [&](int done, int) { control.Report(doneForward + done, total); }};
    const auto backward =
        Follow(pictures, key, start->rect, -1, before, BoxState::Tracked, options, backwardControl);
    if (!backward)
        return false;
    // Only now, with both ways run, is the track changed. Where the new run lost the target,
    // a box that an earlier run still followed there (from the key point on the other side)
    // is kept rather than replaced by one left behind.
    std::map<int, PictureBox> kept;
    for (const FollowedBoxes* run : {&*forward, &*backward}) {
        for (const auto& [picture, box] : *run) {
            const PictureBox* old = track.At(picture);
            kept[picture] =
                box.state == BoxState::Lost && old && old->state != BoxState::Lost ? *old : box;
        }
    }
    track.boxes.erase(track.boxes.upper_bound(before), track.boxes.lower_bound(key));
    track.boxes.erase(track.boxes.upper_bound(key), track.boxes.lower_bound(after));
    track.boxes.merge(kept);
    return true;
}

bool MoveBox(BoxTrack& track, int picture, const cv::Rect& rect, PictureSequence& pictures,
             const TrackOptions& options, const JobControl& control)
{
    BoxTrack moved = track;
    moved.SetKey(picture, rect, pictures.TimeMs(picture));
    if (!Retrack(moved, picture, pictures, options, control))
        return false;
    track = std::move(moved);
    return true;
}

} // namespace tovra::privacy
