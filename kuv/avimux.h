// Writing a recording out of the card: as an AVI file (libavformat, streams copied as
// stored, never re-encoded) or as a single-recording container file. Both are written
// under a temporary name beside the final one and renamed when complete, so a half-written
// copy is never found under the final name.
#pragma once

#include "kuv/card.h"

#include <atomic>
#include <string>

namespace tovra::kuv
{

enum class CopyResult {
    Done,
    Failed,  // unreadable or damaged recording, or the folder cannot be written
    Stopped, // the stop flag was raised; nothing is left behind
};

// The AVI holds the front video, then the rear video, then the sound, as stored.
CopyResult WriteAvi(const RecordingReader& reader, const std::string& path,
                    const std::atomic<bool>* stop = nullptr);
// The recording's bytes exactly as stored, readable by Card::Open.
CopyResult WriteContainer(const RecordingReader& reader, const std::string& path,
                          const std::atomic<bool>* stop = nullptr);

} // namespace tovra::kuv
