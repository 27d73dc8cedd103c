// A recording played straight from the card through the container library: its streams
// and packet table are read once when it is opened, and each packet's bytes are read from
// the card when a stream of the player asks for them. No copy is made and nothing of the
// card stays open between reads.
//
// Threads: Open on the UI thread or a worker (it reads the card's tables, a few
// milliseconds); the object is then read from any thread, ReadPacket from several
// streaming threads at once. It keeps the library loaded for as long as it lives, so a
// graph torn down late may still hold it after the binding was unloaded.
#pragma once

#include "catalogue/kuvbinding.h"
#include "media/recordingpackets.h"
#include "playback/mediasource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tovra
{

class CardRecording : public RecordingPackets
{
public:
    // The recording of name on kuv's chosen card; null when the library has no recording
    // calls or refuses the name (not a plain name, unknown, damaged, a photo). gsensor and
    // gps (KUV_TELEMETRY_BUFFER bytes each, either may be null) are filled as the playable
    // copy's open fills them.
    static std::shared_ptr<CardRecording> Open(const KuvBinding& kuv, const std::string& name,
                                               std::uint8_t* gsensor = nullptr,
                                               std::uint8_t* gps = nullptr);
    ~CardRecording() override;
    CardRecording(const CardRecording&) = delete;
    CardRecording& operator=(const CardRecording&) = delete;

    const std::vector<PacketStream>& Streams() const override { return m_streams; }
    const std::vector<PacketEntry>& Packets() const override { return m_packets; }
    bool ReadPacket(std::size_t index, std::uint8_t* out) const override;
    // The length the card's index gives, in milliseconds.
    std::uint32_t DurationMs() const { return m_durationMs; }

private:
    CardRecording() = default;

    std::shared_ptr<void> m_module;
    KuvBinding::RecordingCalls m_calls;
    KUV_RECORDING m_recording = nullptr;
    std::vector<PacketStream> m_streams;
    std::vector<PacketEntry> m_packets;
    std::uint32_t m_durationMs = 0;
};

// The player's source for the recording of name, read from kuv's card (key: the card's
// identity, '/' and the name), with
// the telemetry buffers filled; an empty source when it cannot be opened that way.
MediaSource CardMediaSource(const KuvBinding& kuv, const std::string& name,
                            std::uint8_t* gsensor = nullptr, std::uint8_t* gps = nullptr);

} // namespace tovra
