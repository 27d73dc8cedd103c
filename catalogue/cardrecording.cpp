/*
 * Turns a recording on the card into streams and packets the player can pull. Open reads the
 * stream list, the packet table and the telemetry through the library's calls; ReadPacket later
 * fetches one packet's bytes by its place in that table. CardMediaSource wraps the result in a
 * MediaSource, or returns an empty one when Open gives null.
 */
#include "catalogue/cardrecording.h"

namespace tovra
{

std::shared_ptr<CardRecording> CardRecording::Open(const KuvBinding& kuv, const std::string& name,
                                                   std::uint8_t* gsensor, std::uint8_t* gps)
{
    if (!kuv.HasRecordingCalls())
        return nullptr;
    // Owned from here on, so each early return below runs the destructor, which closes the
    // recording if it was opened.
    std::shared_ptr<CardRecording> r(new CardRecording());
    r->m_module = kuv.HoldModule();
    r->m_calls = kuv.Recording_Calls();
    r->m_recording = kuv.Open_Recording(name.c_str());
    if (!r->m_module || !r->m_recording)
        return nullptr;
    std::uint32_t streams = 0, packets = 0;
    if (!r->m_calls.info(r->m_recording, &streams, &packets, &r->m_durationMs))
        return nullptr;
    for (std::uint32_t k = 0; k < streams; ++k) {
        // Asked twice: first for the size of the setup bytes, checked against KUV_SETUP_MAX before
        // the buffer grows, then for the bytes.
        KUV_STREAM_INFO info{};
        if (!r->m_calls.stream(r->m_recording, k, &info, nullptr, 0) ||
            info.setupSize > KUV_SETUP_MAX)
            return nullptr;
        PacketStream s;
        s.kind =
            info.kind == KUV_STREAM_VIDEO ? PacketStream::Kind::Video : PacketStream::Kind::Audio;
        s.codec = info.codec == KUV_CODEC_H264  ? PacketStream::Codec::H264
                  : info.codec == KUV_CODEC_AAC ? PacketStream::Codec::Aac
                                                : PacketStream::Codec::PcmS16le;
        s.channel = int(info.channel);
        s.width = int(info.width);
        s.height = int(info.height);
        s.sampleRate = int(info.sampleRate);
        s.audioChannels = int(info.audioChannels);
        s.timeBaseNum = info.timeBaseNum;
        s.timeBaseDen = info.timeBaseDen;
        s.setup.resize(info.setupSize);
        if (info.setupSize > 0 &&
            !r->m_calls.stream(r->m_recording, k, &info, s.setup.data(), info.setupSize))
            return nullptr;
        r->m_streams.push_back(std::move(s));
    }
    std::vector<KUV_PACKET_INFO> table(packets);
    constexpr std::uint32_t kBatch = 4096;
    for (std::uint32_t at = 0; at < packets;) {
        // The loop accepts fewer entries than it asked for; 10000 packets take at least three
        // calls (4096, 4096, 1808). A result of 0 ends the open, as the loop would otherwise not
        // advance.
        const int got = r->m_calls.packets(r->m_recording, at, std::min(kBatch, packets - at),
                                           table.data() + at);
        if (got <= 0)
            return nullptr;
        at += std::uint32_t(got);
    }
    r->m_packets.reserve(packets);
    for (const KUV_PACKET_INFO& p : table) {
        // Keeps each entry's stream a valid index into m_streams.
        if (p.stream >= streams)
            return nullptr;
        r->m_packets.push_back(
            {p.pts, p.dts, std::int64_t(p.duration), p.size, int(p.stream), (p.flags & 1) != 0});
    }
    if (!r->m_calls.telemetry(r->m_recording, gsensor, gps))
        return nullptr;
    return r;
}

CardRecording::~CardRecording()
{
    // Runs before the members are destroyed, so m_module still holds the library while close is
    // called.
    if (m_recording)
        m_calls.close(m_recording);
}

bool CardRecording::ReadPacket(std::size_t index, std::uint8_t* out) const
{
    if (index >= m_packets.size())
        return false;
    // out must have room for the packet's size from the table.
    return m_calls.read(m_recording, std::uint32_t(index), out, m_packets[index].size) == 1;
}

MediaSource CardMediaSource(const KuvBinding& kuv, const std::string& name, std::uint8_t* gsensor,
                            std::uint8_t* gps)
{
    auto recording = CardRecording::Open(kuv, name, gsensor, gps);
    if (!recording)
        return {};
    // The key names the card too: a standby of one card is never taken over by an open of
    // a recording of the same name on another.
    return MediaSource::Card(std::move(recording),
                             QString::fromStdString(kuv.CardIdentity() + "/" + name));
}

} // namespace tovra
