/*
 * Holds the lookups and edits on tracks of boxes, the rectangle arithmetic, and the names of
 * states and kinds. A track's boxes sit in a map ordered by picture index, which lets the key
 * point searches walk outward from a picture. BoxesAt joins the parts: it picks the tracks of one
 * channel, looks up the picture's box with At and enlarges it with Grow.
 */
#include "privacy/boxtrack.h"

#include <algorithm>
#include <cmath>

namespace tovra::privacy
{

namespace
{

// The blur's own margin on every side, as a fraction of the box.
constexpr double kBlurMargin = 0.08;

} // namespace

const PictureBox* BoxTrack::At(int picture) const
{
    const auto it = boxes.find(picture);
    return it == boxes.end() ? nullptr : &it->second;
}

bool BoxTrack::IsKey(int picture) const
{
    const PictureBox* box = At(picture);
    return box && box->state == BoxState::User;
}

std::optional<int> BoxTrack::KeyBefore(int picture) const
{
    // lower_bound gives the first box at or after picture, and a reverse iterator made from it
    // starts one entry earlier, so picture itself is never the answer. With keys at 10 and 20,
    // asking for 20 gives 10.
    for (auto it = std::make_reverse_iterator(boxes.lower_bound(picture)); it != boxes.rend();
         ++it) {
        if (it->second.state == BoxState::User)
            return it->first;
    }
    return std::nullopt;
}

std::optional<int> BoxTrack::KeyAfter(int picture) const
{
    for (auto it = boxes.upper_bound(picture); it != boxes.end(); ++it) {
        if (it->second.state == BoxState::User)
            return it->first;
    }
    return std::nullopt;
}

void BoxTrack::SetKey(int picture, const cv::Rect& rect, int64_t timeMs)
{
    boxes[picture] = PictureBox{rect, BoxState::User, timeMs};
}

BoxTrack& BoxSet::Add(BoxTrack track)
{
    // One above the highest id in use, so gaps stay unfilled: 1, 2 and 5 give 6.
    int id = 1;
    for (const BoxTrack& t : tracks)
        id = std::max(id, t.id + 1);
    track.id = id;
    tracks.push_back(std::move(track));
    // The reference points into the vector, so it must not be used after a later Add or Remove.
    return tracks.back();
}

BoxTrack* BoxSet::Find(int id)
{
    for (BoxTrack& t : tracks) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

bool BoxSet::Remove(int id)
{
    const auto it =
        std::find_if(tracks.begin(), tracks.end(), [id](const BoxTrack& t) { return t.id == id; });
    if (it == tracks.end())
        return false;
    tracks.erase(it);
    return true;
}

double IoU(const cv::Rect& a, const cv::Rect& b)
{
    const double inter = (a & b).area();
    const double uni = double(a.area()) + double(b.area()) - inter;
    // Two empty rectangles have no union and score 0 rather than dividing by zero.
    return uni > 0 ? inter / uni : 0.0;
}

cv::Rect Grow(const cv::Rect& rect, double fraction, cv::Size picture)
{
    // Rounding up gives even a small box a margin of at least one pixel: a width of 30 at 0.08 is
    // 2.4, so 3 on each side and 36 in all.
    const int dx = int(std::ceil(rect.width * fraction));
    const int dy = int(std::ceil(rect.height * fraction));
    const cv::Rect grown(rect.x - dx, rect.y - dy, rect.width + 2 * dx, rect.height + 2 * dy);
    return grown & cv::Rect(cv::Point(0, 0), picture);
}

std::vector<cv::Rect> BoxesAt(const BoxSet& set, Channel channel, int picture, cv::Size size)
{
    std::vector<cv::Rect> out;
    for (const BoxTrack& t : set.tracks) {
        if (t.channel != channel)
            continue;
        if (const PictureBox* box = t.At(picture)) {
            const cv::Rect r = Grow(box->rect, kBlurMargin, size);
            if (!r.empty())
                out.push_back(r);
        }
    }
    return out;
}

namespace
{

// Indexed by the enum's value, so the order here must follow BoxState, and a new state also needs
// the loop bound in StateFromName raised.
constexpr const char* kStateNames[] = {"tracked", "held", "lost", "user"};
constexpr const char* kKindNames[] = {"drawn", "face", "plate"};

} // namespace

const char* StateName(BoxState state)
{
    return kStateNames[int(state)];
}

std::optional<BoxState> StateFromName(const std::string& name)
{
    for (int i = 0; i < 4; ++i) {
        if (name == kStateNames[i])
            return BoxState(i);
    }
    return std::nullopt;
}

const char* KindName(TargetKind kind)
{
    return kKindNames[int(kind)];
}

std::optional<TargetKind> KindFromName(const std::string& name)
{
    for (int i = 0; i < 3; ++i) {
        if (name == kKindNames[i])
            return TargetKind(i);
    }
    return std::nullopt;
}

} // namespace tovra::privacy
