// A box that the tracker still follows at the last picture of a recording is carried on
// into the next recording of the trip: the target is still in view when the camera starts
// its next file. The carried track starts from the box's last place on the next
// recording's first picture and is followed from there like any other.
//
// Threads: NextOfTrip and PutCarried on any thread (plain values); CarryTrack on a worker,
// with its own handle on the card.
#pragma once

#include "privacy/boxtrack.h"
#include "privacy/picturesequence.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovra
{

class KuvBinding;

// The recording among names (one hour's rows, any order) that follows name on the same trip:
// the next one to start, when it starts no later than gapMs after name's end (durationMs
// after its start). nullopt when there is none.
std::optional<QString> NextOfTrip(const QStringList& names, const QString& name, int64_t durationMs,
                                  int64_t gapMs = 5000);

// The track of channel followed through the recording next of kuv's card, from rect on its
// first picture; nullopt when it cannot be read or the job was cancelled.
std::optional<privacy::BoxTrack> CarryTrack(KuvBinding& kuv, const std::string& next,
                                            privacy::Channel channel, const cv::Rect& rect,
                                            const privacy::JobControl& control);

// Puts a track carried from the track sourceId of the recording before into set: it takes
// sourceId's place when that is a drawn track of the same channel (carried there before),
// and is added otherwise.
void PutCarried(privacy::BoxSet& set, privacy::BoxTrack carried, int sourceId);

} // namespace tovra
