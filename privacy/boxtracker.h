// Follows a box through a sequence of pictures with one of OpenCV's contrib trackers. A
// tracker works on a reduced copy of each picture, scaled so that the box keeps enough
// pixels to be followed truly, which makes a 1080p picture about as cheap as a small one.
// Where the tracker loses the target, the box stays at its last place, marked lost, up to
// the next key point. Runs on the caller's thread (a worker); the track given is changed only
// when the job ran to its end, so a cancelled job leaves it as it was.
#pragma once

#include "privacy/boxtrack.h"
#include "privacy/picturesequence.h"

#include <optional>
#include <vector>

namespace tovra::privacy
{

enum class TrackerMethod {
    // Follows growing and shrinking targets; the default.
    Csrt,
    // Faster, but keeps the size it was given.
    Kcf,
};

struct TrackOptions {
    TrackerMethod method = TrackerMethod::Csrt;
    // The box's area on the reduced copy, in pixels; the copy is never enlarged.
    int workArea = 96 * 96;
    // The box's shorter side on the reduced copy is kept at least this long.
    int minWorkSide = 24;
};

// One box per picture, in the order followed.
using FollowedBoxes = std::vector<std::pair<int, PictureBox>>;

// Follows rect, the box on picture from, picture by picture in direction step (+1 or -1)
// up to, not including, picture stop (or the sequence's end). Pictures followed are marked
// followState; from the first picture where the target is lost, the rest are marked lost at
// the last place. nullopt when cancelled.
std::optional<FollowedBoxes> Follow(PictureSequence& pictures, int from, const cv::Rect& rect,
                                    int step, int stop, BoxState followState,
                                    const TrackOptions& options, const JobControl& control);

// Tracks again from the key point at picture key, forward and backward up to the
// neighbouring key points (or the ends of the sequence), replacing the boxes between them.
// false when cancelled (the track is unchanged) or key is not a key point of the track.
bool Retrack(BoxTrack& track, int key, PictureSequence& pictures, const TrackOptions& options,
             const JobControl& control);

// Sets a key point (a box drawn or moved by the user) and tracks from it.
bool MoveBox(BoxTrack& track, int picture, const cv::Rect& rect, PictureSequence& pictures,
             const TrackOptions& options, const JobControl& control);

} // namespace tovra::privacy
