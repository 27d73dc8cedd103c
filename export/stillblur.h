// The blur of faces and plates on a still picture that leaves the viewer (an evidence still,
// a report's channel picture): the boxes of the recording's set on that camera's picture at
// the moment, blurred before the stamp is drawn so that the stamp stays sharp. The boxes are
// kept in the camera's picture as decoded; a picture shown mirrored or upside down has them
// turned the same way.
//
// Threads: any; the picture and the set are the caller's.
#pragma once

#include "privacy/boxtrack.h"

#include <QImage>

#include <cstdint>

namespace tovra
{

struct StillBlur {
    int channel = 0;        // 0 front, 1 rear
    int64_t positionMs = 0; // the picture's time within the recording
    bool mirrored = false;  // the picture is turned left to right
    bool flipped = false;   // the picture is turned upside down
};

// Blurs the set's boxes on the picture (32-bit pixels; another format is converted first).
// Answers how many boxes were blurred.
int BlurStill(QImage& picture, const privacy::BoxSet& set, const StillBlur& where);

} // namespace tovra
