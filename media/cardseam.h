// A card as the clip engine reads it: the list of its recordings and, for one of them, its
// packets and its GPS sentences. Whoever opens a card gives an implementation: the viewer
// over the container library it loads, the card tool over the library's own reader. A card
// of another camera comes in through this same door.
//
// Threads: Recordings() is fixed when the object is made and read from any thread; Open is
// called from the thread that reads the card (the clip export's worker, the card tool's
// main thread) and may block on the card for a while.
#pragma once

#include "base/gpssentence.h"
#include "media/recordingpackets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovra
{

// One recording the card lists.
struct ListedRecording {
    std::string name;
    std::int64_t startMs = 0;    // milliseconds since 1970 on the camera's clock (no zone)
    std::int64_t durationMs = 0; // the length the card lists; not checked until it is read
    bool photo = false;
    std::uint32_t entry = 0; // which of the card's entries: for the implementation's own use
};

// A recording opened for reading, or why it did not open.
struct OpenedRecording {
    enum class Fault {
        None,
        Unreadable, // the recording does not open: it is damaged
        CardGone,   // the card's file is gone or was replaced since it was listed
    };
    std::shared_ptr<const RecordingPackets> packets; // null when it did not open
    std::vector<base::GpsSentence> gps;              // in order of their second
    Fault fault = Fault::None;
    std::string problem; // why it did not open, in English for the log; may be empty
};

class CardSeam
{
public:
    virtual ~CardSeam() = default;
    // The card's recordings, videos and photos, ordered by start time and then name.
    virtual const std::vector<ListedRecording>& Recordings() const = 0;
    // Reads a recording of the list.
    virtual OpenedRecording Open(const ListedRecording& recording) const = 0;
};

} // namespace tovra
