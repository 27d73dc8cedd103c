// Writing a card: making the store (unpadded, or preallocated in fixed-size slots that
// are reused oldest first, as the camera's loop recording does), adding recordings,
// emptying the index, and the settings file "menu.cfg". Used by the card tool and by
// KUV_Format. Every function answers an empty text on success, else what went wrong.
#pragma once

#include "kuv/format.h"

#include <optional>
#include <string>

namespace tovra::kuv
{

// A small store that grows with each recording: room for `capacity` index entries. The
// creation time written into it is now, unless given (a demo card is made the same way
// every time).
std::string CreateUnpaddedStore(const std::string& folder, uint32_t capacity,
                                std::optional<uint64_t> created = std::nullopt);
// A store of `slots` slots of `slotSize` bytes each, all of it reserved on the card now.
std::string CreateSlottedStore(const std::string& folder, uint32_t slots, uint64_t slotSize);
// Stores a recording: a free index entry, else (slotted store) the oldest slot. The entry
// is cleared before its slot is overwritten and written last, so a write cut short leaves
// a free entry, never a wrong one. replaced, when given, receives the name of the recording
// whose slot was taken (empty when a free entry was used).
std::string AddRecording(const std::string& folder, Recording& recording,
                         std::string* replaced = nullptr);
// Forgets every recording; the store keeps its geometry.
std::string EmptyStore(const std::string& folder);

// "menu.cfg": model name at byte 0 (32 bytes), firmware version at byte 100 (20 bytes),
// both NUL-padded text, CRC-32 of bytes 0..507 at byte 508.
std::string WriteMenuCfg(const std::string& folder, const std::string& model,
                         const std::string& firmware);

// The folder with a trailing '/'.
std::string WithSlash(const std::string& folder);

} // namespace tovra::kuv
