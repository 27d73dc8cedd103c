// A box that the tracker still follows at the last picture of a recording is carried on
// into the next recording of the trip: the target is still in view when the camera starts
// its next file. The carried track starts from the box's last place on the next
// recording's first picture and is followed from there like any other, and on into the
// recording after that while the tracker still has the target at the end.
//
// Threads: NextOfTrip, CarryAlongTrip and PutCarried on any thread (plain values);
// CarryTrack on a worker, with its own handle on the card.
#pragma once

#include "privacy/boxtrack.h"
#include "privacy/picturesequence.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra
{

class KuvBinding;

// The recording among names (one hour's rows, any order) that follows name on the same trip:
// the next one to start, when it starts no later than gapMs after name's end (durationMs
// after its start). nullopt when there is none.
std::optional<QString> NextOfTrip(const QStringList& names, const QString& name, int64_t durationMs,
                                  int64_t gapMs = 5000);

// One recording's carry: the track followed from the box on its first picture, whether the
// tracker still had the target (not lost) at its last picture, and the time of that picture.
struct CarryStep {
    privacy::BoxTrack track;
    bool toTheEnd = false;
    int64_t lastMs = 0;
};

// The track of channel followed through the recording next of kuv's card, from rect on its
// first picture; nullopt when it cannot be read or the job was cancelled.
std::optional<CarryStep> CarryTrack(KuvBinding& kuv, const std::string& next,
                                    privacy::Channel channel, const cv::Rect& rect,
                                    const privacy::JobControl& control);

// The recordings a box is carried into, in trip order, each with its track: the one after
// from (whose last picture is at lastMs), then each next one for as long as carry (one
// recording from a box on its first picture) follows the target to the end, at most
// maxRecordings. Stops at the first recording carry cannot read.
struct Carried {
    std::string recording;
    privacy::BoxTrack track;
};
using CarryOne =
    std::function<std::optional<CarryStep>(const std::string& recording, const cv::Rect& rect)>;
std::vector<Carried> CarryAlongTrip(const QStringList& names, const QString& from, int64_t lastMs,
                                    cv::Rect rect, const CarryOne& carry, int maxRecordings = 30);

// Puts a track carried from the track sourceId of the recording before into set: it takes
// sourceId's place when that is a drawn track of the same channel (carried there before),
// and is added otherwise.
void PutCarried(privacy::BoxSet& set, privacy::BoxTrack carried, int sourceId);

} // namespace tovra
