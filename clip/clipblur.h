// The blur of a stamped clip from the privacy boxes: each recording's box set answers the
// boxes of a camera's picture by the picture's time within the recording (the box file keeps
// both index and time; the time fits however the clip counts the pictures), and the boxes
// are blurred on the decoded picture's planes before the layout.
//
// Threads: ExportClip's thread calls the blur it is given; BlurFrame runs on any thread.
#pragma once

#include "clip/clip.h"
#include "privacy/boxstore.h"
#include "privacy/boxtrack.h"

#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace tovra::clip
{

// A box is taken for a picture when its time is this close: the viewer and the clip may see
// a picture's time a little apart, and where in doubt more is blurred.
inline constexpr int64_t kBlurNearMs = 50;

// The boxes of the set on channel's picture of size at ms: for each track, the box of that
// time, else its boxes just before and after it (each within kBlurNearMs), grown by the
// blur's margin and kept inside the picture.
std::vector<cv::Rect> BoxesAtTime(const privacy::BoxSet& set, privacy::Channel channel, int64_t ms,
                                  cv::Size size);

// The boxes on the picture on screen at ms (a still's moment, which may lie anywhere within
// its picture's time): those of BoxesAtTime, and for each track the box of the last picture
// at or before ms while the track's next box is the next picture's.
std::vector<cv::Rect> BoxesShownAt(const privacy::BoxSet& set, privacy::Channel channel, int64_t ms,
                                   cv::Size size);

// The sets given whole (the card tool's box files); a recording without one is not blurred.
std::shared_ptr<ClipBlur> BlurOfSets(std::vector<privacy::BoxSet> sets);

// The viewer's folder: a recording's set is loaded when the clip first reaches it, on the
// export's thread; a refused file fails the clip.
std::shared_ptr<ClipBlur> BlurOfStore(privacy::BoxStore store);

// Blurs the boxes on an 8-bit planar YUV or grey picture in place, the chroma planes' boxes
// scaled to their size. The picture is made writable first: the decoder still refers to
// the pictures it gave. false, with the reason, for another kind of picture.
bool BlurFrame(AVFrame* frame, const std::vector<BlurRect>& boxes, std::string& error);

} // namespace tovra::clip
