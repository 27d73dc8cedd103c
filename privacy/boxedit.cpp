/*
 * Finds which boxes show at a moment and which part of one a point touches, and turns drags and
 * drawn corners into rectangles for a BoxSet. ShownBoxesAt makes the list that TouchAt searches;
 * the grip found there is what Dragged takes, and the track id is what SetKeyBox takes. The
 * functions keep no state of their own, and only AddDrawn and SetKeyBox change the set.
 */
#include "privacy/boxedit.h"

#include <algorithm>
#include <cstdlib>

namespace tovra::privacy
{

std::vector<ShownBox> ShownBoxesAt(const BoxSet& set, Channel channel, int64_t timeMs,
                                   int64_t slackMs)
{
    std::vector<ShownBox> shown;
    for (const BoxTrack& track : set.tracks) {
        if (track.channel != channel || track.boxes.empty())
            continue;
        // Boxes are kept by picture; their times rise with the picture.
        const PictureBox* best = nullptr;
        // The loop can stop at the first later box because times rise. With boxes at 0, 100 and
        // 200 ms, a moment of 150 takes the one at 100, which shows if slackMs is at least 50.
        for (const auto& [picture, box] : track.boxes) {
            if (box.timeMs > timeMs)
                break;
            best = &box;
        }
        if (!best || timeMs - best->timeMs > slackMs)
            continue;
        shown.push_back(ShownBox{track.id, best->rect, best->state});
    }
    return shown;
}

std::optional<Touch> TouchAt(const std::vector<ShownBox>& shown, cv::Point point, int reach)
{
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const cv::Rect& r = it->rect;
        const cv::Rect reached(r.x - reach, r.y - reach, r.width + 2 * reach, r.height + 2 * reach);
        if (!reached.contains(point))
            continue;
        // A small box keeps an inside to move it by: the edges take at most a third of it.
        const int reachX = std::min(reach, r.width / 3);
        const int reachY = std::min(reach, r.height / 3);
        // With a width of 30 and a reach of 12, reachX is 10: ten pixels take the left edge, ten
        // the inside and ten the right edge.
        const bool left = point.x < r.x + reachX;
        const bool right = point.x >= r.x + r.width - reachX;
        const bool top = point.y < r.y + reachY;
        const bool bottom = point.y >= r.y + r.height - reachY;
        Grip grip = Grip::Inside;
        // Corners come first, since a point in a corner meets two edge tests and would otherwise
        // take only one edge.
        if (top && left)
            grip = Grip::TopLeft;
        else if (top && right)
            grip = Grip::TopRight;
        else if (bottom && left)
            grip = Grip::BottomLeft;
        else if (bottom && right)
            grip = Grip::BottomRight;
        else if (left)
            grip = Grip::Left;
        else if (right)
            grip = Grip::Right;
        else if (top)
            grip = Grip::Top;
        else if (bottom)
            grip = Grip::Bottom;
        return Touch{it->track, grip};
    }
    return std::nullopt;
}

cv::Rect Dragged(const cv::Rect& rect, Grip grip, cv::Point delta, cv::Size picture, int minSide)
{
    if (picture.width <= 0 || picture.height <= 0)
        return rect;
    minSide = std::clamp(minSide, 1, std::min(picture.width, picture.height));
    if (grip == Grip::Inside) {
        // A box larger than the picture shrinks to it, so the upper limits below never go
        // negative. A box 20 wide at x 70, dragged by 15 in a picture 100 wide, stops at 80.
        const int w = std::min(rect.width, picture.width);
        const int h = std::min(rect.height, picture.height);
        const int x = std::clamp(rect.x + delta.x, 0, picture.width - w);
        const int y = std::clamp(rect.y + delta.y, 0, picture.height - h);
        return {x, y, w, h};
    }
    int left = rect.x;
    int top = rect.y;
    int right = rect.x + rect.width;
    int bottom = rect.y + rect.height;
    const bool movesLeft = grip == Grip::Left || grip == Grip::TopLeft || grip == Grip::BottomLeft;
    const bool movesRight =
        grip == Grip::Right || grip == Grip::TopRight || grip == Grip::BottomRight;
    const bool movesTop = grip == Grip::Top || grip == Grip::TopLeft || grip == Grip::TopRight;
    const bool movesBottom =
        grip == Grip::Bottom || grip == Grip::BottomLeft || grip == Grip::BottomRight;
    // Only the gripped edge moves and the opposite one stays put: with right at 50 and minSide 8,
    // left stops at 42.
    if (movesLeft)
        left = std::clamp(left + delta.x, 0, std::max(0, right - minSide));
    if (movesRight)
        right = std::clamp(right + delta.x, std::min(picture.width, left + minSide), picture.width);
    if (movesTop)
        top = std::clamp(top + delta.y, 0, std::max(0, bottom - minSide));
    if (movesBottom)
        bottom =
            std::clamp(bottom + delta.y, std::min(picture.height, top + minSide), picture.height);
    return cv::Rect(left, top, right - left, bottom - top) & cv::Rect({}, picture);
}

cv::Rect Spanned(cv::Point a, cv::Point b, cv::Size picture, int minSide)
{
    // The corners may come in any order, and the larger coordinates are exclusive: (40, 10) and
    // (10, 30) give 30 by 20 at (10, 10).
    const cv::Rect spanned(cv::Point(std::min(a.x, b.x), std::min(a.y, b.y)),
                           cv::Point(std::max(a.x, b.x), std::max(a.y, b.y)));
    const cv::Rect inside = spanned & cv::Rect({}, picture);
    if (inside.width < minSide || inside.height < minSide)
        return {};
    return inside;
}

int AddDrawn(BoxSet& set, Channel channel, int picture, int64_t timeMs, const cv::Rect& rect)
{
    BoxTrack track;
    track.channel = channel;
    track.kind = TargetKind::Drawn;
    track.SetKey(picture, rect, timeMs);
    return set.Add(std::move(track)).id;
}

bool SetKeyBox(BoxSet& set, int track, int picture, int64_t timeMs, const cv::Rect& rect)
{
    BoxTrack* found = set.Find(track);
    if (!found)
        return false;
    found->SetKey(picture, rect, timeMs);
    return true;
}

} // namespace tovra::privacy
