// How the stamped clip lays out its cameras: the size of the picture and the filter graph
// from the decoded front ([in0]) and rear ([in1]) pictures to it. A recording without one of
// the cameras a layout of both shows has that camera's place black with a caption.
//
// Threads: any; plain text.
#pragma once

#include "clip/clip.h"
#include "clip/clipjob.h"

#include <string>

namespace tovra::clip
{

struct Layout {
    int width = 0, height = 0;
    std::string graph; // from [in0] (front) and [in1] (rear) to [out]
};

// The layout of the channels for pictures of the shape; hasFront and hasRear say which
// cameras the recording has (the captions come from the request).
Layout LayoutOf(const Shape& s, Channels channels, bool hasFront, bool hasRear,
                const ClipRequest& captions);

// The caption as a drawtext filter's text: what would end the option or the filter, or
// start an expansion, is left out.
std::string CaptionText(const std::string& caption);

} // namespace tovra::clip
