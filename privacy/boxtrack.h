// The boxes to blur in one recording: one track per target (a plate or a face), with a
// rectangle per picture of one channel. Plain values, no threads: the owner copies a set to a
// worker and takes the worker's result back whole, so a cancelled job changes nothing.
#pragma once

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovra::privacy
{

enum class Channel {
    Front = 0,
    Rear = 1,
};

// How a picture's box came to be. User: drawn or moved by the user (a key point); Tracked:
// followed by the tracker or found by the detector; Held: kept past the last detection or
// filled between two; Lost: the tracker lost the target, so the box stays at its last place.
enum class BoxState {
    Tracked,
    Held,
    Lost,
    User,
};

enum class TargetKind {
    Drawn,
    Face,
    Plate,
};

struct PictureBox {
    cv::Rect rect;
    BoxState state = BoxState::Tracked;
    // The picture's time within the recording, so that a box file still fits a recording
    // whose pictures are counted differently (a variable frame rate).
    int64_t timeMs = 0;
};

class BoxTrack
{
public:
    int id = 0;
    Channel channel = Channel::Front;
    TargetKind kind = TargetKind::Drawn;
    // Picture index within the recording -> box.
    std::map<int, PictureBox> boxes;

    const PictureBox* At(int picture) const;
    bool IsKey(int picture) const;
    // The nearest key point before / after picture, if any.
    std::optional<int> KeyBefore(int picture) const;
    std::optional<int> KeyAfter(int picture) const;
    // A box set by the user: a key point from which tracking runs again.
    void SetKey(int picture, const cv::Rect& rect, int64_t timeMs);
};

struct BoxSet {
    // The recording's name as the card gives it; kept to refuse a file of another recording.
    std::string recording;
    std::vector<BoxTrack> tracks;

    // Adds a track and gives it the next free id; answers the stored track.
    BoxTrack& Add(BoxTrack track);
    BoxTrack* Find(int id);
    bool Remove(int id);
};

double IoU(const cv::Rect& a, const cv::Rect& b);

// The rectangle grown by fraction of its size on every side, kept inside the picture.
cv::Rect Grow(const cv::Rect& rect, double fraction, cv::Size picture);

// Every box of the set on one channel's picture, as it is to be blurred: grown by a small
// margin (the tracker's box wobbles by a few pixels) and kept inside the picture.
std::vector<cv::Rect> BoxesAt(const BoxSet& set, Channel channel, int picture, cv::Size size);

const char* StateName(BoxState state);
std::optional<BoxState> StateFromName(const std::string& name);
const char* KindName(TargetKind kind);
std::optional<TargetKind> KindFromName(const std::string& name);

} // namespace tovra::privacy
