// What the library's entry points share: the handle behind a KUV_HANDLE and the guard that
// keeps anything thrown from crossing the C boundary. Internal to the library.
//
// A handle holds the chosen card as an immutable snapshot and the output folder, behind
// one lock that is held only to read or swap them; each call works on its own copy of the
// snapshot, so copies made on a worker run beside catalogue calls and a second copy.
#pragma once

#include "kuv/KUVLib.h"
#include "kuv/card.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovra::kuv::entry
{

inline constexpr uint32_t kHandleMagic = 0x4B55564C; // "KUVL"

struct PlayJob {
    std::atomic<bool> stop{false};
};

struct Handle {
    uint32_t magic = kHandleMagic;
    std::mutex mutex; // guards card, cardPath and folder
    std::shared_ptr<const Card> card;
    std::string cardPath;
    std::string folder;
    std::mutex jobsMutex; // guards playJobs
    std::vector<std::shared_ptr<PlayJob>> playJobs;
};

struct Snapshot {
    std::shared_ptr<const Card> card;
    std::string cardPath;
    std::string folder;
};

inline Handle* AsHandle(KUV_HANDLE h)
{
    auto* handle = static_cast<Handle*>(h);
    return handle && handle->magic == kHandleMagic ? handle : nullptr;
}

inline Snapshot Take(Handle* h)
{
    std::lock_guard lock(h->mutex);
    return {h->card, h->cardPath, h->folder};
}

inline void SetCard(Handle* h, std::shared_ptr<const Card> card, const std::string& path)
{
    std::lock_guard lock(h->mutex);
    h->card = std::move(card);
    h->cardPath = path;
}

// Runs an entry point's body; nothing thrown crosses the C boundary.
template <typename F>
int Guarded(KUV_HANDLE h, F&& body)
{
    Handle* handle = AsHandle(h);
    if (!handle)
        return 0;
    try {
        return body(handle);
    } catch (...) {
        return 0;
    }
}

// The recording of a name on the chosen card, opened for reading; false for a name that
// is not a plain file name, without a card, or for an unknown or damaged recording.
inline bool OpenRecording(const Snapshot& s, const char* name, RecordingReader& reader)
{
    if (!IsPlainName(name) || !s.card)
        return false;
    const CardEntry* entry = s.card->Find(name);
    return entry && reader.Open(s.card, *entry);
}

} // namespace tovra::kuv::entry
