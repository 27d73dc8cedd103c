// A recording served packet by packet, straight from where it is stored (a camera's card),
// instead of from a playable file: what the card source of a MediaGraph reads. The player
// owns no card code; whoever opens a recording gives an implementation of this.
//
// Threads: the descriptions are fixed when the object is made and read from any thread;
// ReadPacket is called from several GStreamer streaming threads at once (one a stream), so
// implementations must allow overlapping reads. Shared ownership: a graph keeps the object
// for as long as its pipeline may read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra
{

struct PacketStream {
    enum class Kind {
        Video,
        Audio,
    };
    enum class Codec {
        H264,     // Annex B byte stream, one access unit a packet
        Aac,      // raw frames set up by an AudioSpecificConfig (ADTS when there is none)
        PcmS16le, // 16-bit little-endian samples, interleaved
    };
    Kind kind = Kind::Video;
    Codec codec = Codec::H264;
    int channel = 0; // video: 0 front, 1 rear
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int audioChannels = 0;
    // Packet times count ticks of timeBaseNum / timeBaseDen seconds.
    std::int64_t timeBaseNum = 1;
    std::int64_t timeBaseDen = 1;
    std::uint32_t bitRate = 0;       // bits a second as the card states it; 0 when it does not
    std::vector<std::uint8_t> setup; // H.264: byte-stream parameter sets; AAC: the config
};

struct PacketEntry {
    std::int64_t pts = 0; // ticks; the first picture at 0
    std::int64_t dts = 0; // ticks; negative for pictures decoded ahead of the first shown
    std::int64_t duration = 0;
    std::uint32_t size = 0;
    int stream = 0;
    bool key = false;
};

class RecordingPackets
{
public:
    virtual ~RecordingPackets() = default;
    virtual const std::vector<PacketStream>& Streams() const = 0;
    // Decode order, the streams interleaved by time.
    virtual const std::vector<PacketEntry>& Packets() const = 0;
    // Packet index's bytes into out (Packets()[index].size bytes); false when they cannot
    // be read whole or are damaged (the card went away). Any thread, overlapping calls.
    virtual bool ReadPacket(std::size_t index, std::uint8_t* out) const = 0;
};

} // namespace tovra
