// The library's calls that read one recording straight from the card, packet by packet
// (KUV_Open_Recording and the calls after it): what the viewer's player and clip engine read.
#include "kuv/KUVLib.h"
#include "kuv/card.h"
#include "kuv/kuvhandle.h"
#include "kuv/telemetry.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace tovra::kuv;
using namespace tovra::kuv::entry;

namespace
{

// A recording opened for playing straight from the card (KUV_Open_Recording).
constexpr uint32_t kRecordingMagic = 0x4B555652; // "KUVR"

// What a KUV_RECORDING points to. It has its own reader, and the calls that use it do not take the
// card's handle again.
struct RecordingHandle {
    uint32_t magic = kRecordingMagic;
    RecordingReader reader;
};

// Tells a recording from another kind of handle by its first field. It has to read that field to
// do so, so the pointer must be null or point to live memory.
RecordingHandle* AsRecording(KUV_RECORDING r)
{
    auto* recording = static_cast<RecordingHandle*>(r);
    return recording && recording->magic == kRecordingMagic ? recording : nullptr;
}

// Runs a recording call's body; nothing thrown crosses the C boundary.
template <typename F>
int GuardedRecording(KUV_RECORDING r, F&& body)
{
    // A refused handle and a thrown exception both give 0, the same as a body that fails. No lock
    // is taken here.
    RecordingHandle* recording = AsRecording(r);
    if (!recording)
        return 0;
    try {
        return body(recording->reader);
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

KUV_RECORDING KUV_Open_Recording(KUV_HANDLE h, const char* name)
{
    Handle* handle = AsHandle(h);
    if (!handle)
        return nullptr;
    try {
        // Owned here until the release below, so a refusal or an exception on the way frees it.
        auto recording = std::make_unique<RecordingHandle>();
        // The type can be read only after the recording has opened. Photos are refused;
        // KUV_Make_Picture_File delivers those.
        if (!OpenRecording(Take(handle), name, recording->reader) ||
            recording->reader.Header().type == kTypePhoto)
            return nullptr;
        // Nothing of the card stays open between the reads of the packets.
        recording->reader.ReleaseFile();
        // Ownership passes to the caller, who gives it back through KUV_Close_Recording.
        return recording.release();
    } catch (...) {
        return nullptr;
    }
}

void KUV_Close_Recording(KUV_RECORDING r)
{
    RecordingHandle* recording = AsRecording(r);
    if (!recording)
        return;
    // Takes away the mark AsRecording looks for before the memory goes. No other call may still be
    // using the recording.
    recording->magic = 0;
    delete recording;
}

int KUV_Get_Recording_Info(KUV_RECORDING r, uint32_t* streams, uint32_t* packets,
                           uint32_t* durationMs)
{
    return GuardedRecording(r, [&](const RecordingReader& reader) {
        if (streams)
            *streams = uint32_t(reader.Streams().size());
        if (packets)
            *packets = uint32_t(reader.Packets().size());
        if (durationMs)
            *durationMs = reader.Header().durationMs;
        return 1;
    });
}

// Meant to be called twice: with setup null it fills in info, whose setupSize tells how large a
// buffer to bring, and the second call copies the setup bytes.
int KUV_Get_Recording_Stream(KUV_RECORDING r, uint32_t index, KUV_STREAM_INFO* info, uint8_t* setup,
                             uint32_t capacity)
{
    return GuardedRecording(r, [&](const RecordingReader& reader) {
        if (!info || index >= reader.Streams().size())
            return 0;
        const StreamInfo& s = reader.Streams()[index];
        // Refused before info is written: 40 setup bytes and a capacity of 32 give 0 and leave
        // info as it was.
        if (setup && s.extradata.size() > capacity)
            return 0;
        *info = KUV_STREAM_INFO{};
        info->kind = uint32_t(s.kind);
        info->codec = uint32_t(s.codec);
        info->channel = s.channel;
        info->width = s.width;
        info->height = s.height;
        info->sampleRate = s.sampleRate;
        info->audioChannels = s.audioChannels;
        info->timeBaseNum = s.timeBaseNum;
        info->timeBaseDen = s.timeBaseDen;
        info->setupSize = uint32_t(s.extradata.size());
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (setup && !s.extradata.empty())
            std::memcpy(setup, s.extradata.data(), s.extradata.size());
        return 1;
    });
}

int KUV_Get_Recording_Packets(KUV_RECORDING r, uint32_t first, uint32_t count, KUV_PACKET_INFO* out)
{
    return GuardedRecording(r, [&](const RecordingReader& reader) {
        const auto& packets = reader.Packets();
        if (!out || first >= packets.size())
            return 0;
        // The last batch is cut short: of 100 packets, 25 from number 90 give 10. A caller moves
        // first on by the result until it gets 0; the check above keeps the subtraction from
        // wrapping.
        const size_t n = std::min<size_t>(count, packets.size() - first);
        for (size_t i = 0; i < n; ++i) {
            const PacketInfo& p = packets[first + i];
            // Filled by position, so the order here has to match the fields of KUV_PACKET_INFO.
            out[i] = KUV_PACKET_INFO{p.pts, p.dts, p.duration, p.size, p.stream, p.flags};
        }
        return int(n);
    });
}

int KUV_Read_Recording_Packet(KUV_RECORDING r, uint32_t index, uint8_t* buffer, uint32_t capacity)
{
    return GuardedRecording(r, [&](const RecordingReader& reader) {
        // ReadPacket is not told the capacity, so the packet's size has to be checked here. The
        // index is the one KUV_Get_Recording_Packets counts by.
        if (!buffer || index >= reader.Packets().size() || reader.Packets()[index].size > capacity)
            return 0;
        return reader.ReadPacket(index, buffer) ? 1 : 0;
    });
}

int KUV_Get_Recording_Telemetry(KUV_RECORDING r, uint8_t* gsensor, uint8_t* gps)
{
    // Neither buffer comes with a size, so each must hold all that its fill function writes. The
    // answer is 1 even for a recording without telemetry.
    return GuardedRecording(r, [&](const RecordingReader& reader) {
        if (gsensor)
            FillGsensorBuffer(reader.Gsensor(), gsensor);
        if (gps)
            FillGpsBuffer(reader.Gps(), gps);
        return 1;
    });
}

} // extern "C"
