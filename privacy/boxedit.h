// The user's edits of a box set, as plain steps a test drives without a window: which box
// and which part of it a point of the picture touches, where a drag takes a box, a box
// drawn as a new track, a box moved or resized as a key point, a box deleted. And what the
// preview shows: the boxes of a channel at a moment of the recording.
//
// Threads: any; plain values.
#pragma once

#include "privacy/boxtrack.h"

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra::privacy
{

// The part of a box a press takes: its inside moves it, an edge or a corner resizes it.
enum class Grip {
    Inside,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// One box of the preview: which track, where, and how it came to be.
struct ShownBox {
    int track = 0;
    cv::Rect rect;
    BoxState state = BoxState::Tracked;
};

// The boxes of channel's tracks at timeMs: each track's box of the last picture at or before
// that moment, as long as the moment is within slackMs past it (a track that ended is not
// shown for ever). In the set's order of tracks.
std::vector<ShownBox> ShownBoxesAt(const BoxSet& set, Channel channel, int64_t timeMs,
                                   int64_t slackMs);

struct Touch {
    int track = 0;
    Grip grip = Grip::Inside;
};

// The box under point (picture pixels), the last one shown winning (it is drawn on top);
// reach is how near an edge, in picture pixels, takes the edge rather than the inside.
std::optional<Touch> TouchAt(const std::vector<ShownBox>& shown, cv::Point point, int reach);

// The rectangle a drag by delta of grip makes of rect: moved whole (kept inside the
// picture) or with the gripped edges moved (at least minSide on each side, inside the
// picture).
cv::Rect Dragged(const cv::Rect& rect, Grip grip, cv::Point delta, cv::Size picture, int minSide);

// The rectangle spanned by two corners, inside the picture; empty when a side is shorter
// than minSide (a click, not a drawn box).
cv::Rect Spanned(cv::Point a, cv::Point b, cv::Size picture, int minSide);

// A box drawn by the user on picture: a new track with that one key point; answers its id.
int AddDrawn(BoxSet& set, Channel channel, int picture, int64_t timeMs, const cv::Rect& rect);

// A box moved or resized by the user on picture: a key point of the track; false when the
// set has no such track.
bool SetKeyBox(BoxSet& set, int track, int picture, int64_t timeMs, const cv::Rect& rect);

} // namespace tovra::privacy
