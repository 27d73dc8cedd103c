/*
 * Translates the container library's card, streams and packets into the types of the card seam.
 * OwnCardSeam lists the card's entries once, when it is made; Open finds an entry again, has a
 * RecordingReader open it and hands that reader to a ReaderPackets. Stream and packet tables are
 * copied up front, while packet bytes are read from the reader on demand.
 */
#include "tools/kuvcard/cardseam.h"

#include <utility>
#include <vector>

namespace tovra::kuvcard
{
namespace
{

// A recording served by the library's reader, which keeps the card's file open while it
// lives (a clip reads its recordings one after another).
class ReaderPackets : public RecordingPackets
{
public:
    // The reader must be open already and not null, since its tables are copied here.
    explicit ReaderPackets(std::unique_ptr<kuv::RecordingReader> reader)
        : m_reader(std::move(reader))
    {
        for (const kuv::StreamInfo& info : m_reader->Streams()) {
            PacketStream s;
            s.kind = info.kind == kuv::StreamKind::Video ? PacketStream::Kind::Video
                                                         : PacketStream::Kind::Audio;
            // A codec that is neither H264 nor Aac is passed on as PcmS16le.
            s.codec = info.codec == kuv::Codec::H264  ? PacketStream::Codec::H264
                      : info.codec == kuv::Codec::Aac ? PacketStream::Codec::Aac
                                                      : PacketStream::Codec::PcmS16le;
            s.channel = info.channel;
            s.width = info.width;
            s.height = info.height;
            s.sampleRate = int(info.sampleRate);
            s.audioChannels = info.audioChannels;
            s.timeBaseNum = info.timeBaseNum;
            s.timeBaseDen = info.timeBaseDen;
            s.bitRate = info.bitRate;
            s.setup = info.extradata;
            m_streams.push_back(std::move(s));
        }
        // The entries keep the reader's order, so an index into this table is also the reader's
        // index and ReadPacket can pass it on unchanged.
        m_packets.reserve(m_reader->Packets().size());
        for (const kuv::PacketInfo& p : m_reader->Packets())
            m_packets.push_back({p.pts, p.dts, std::int64_t(p.duration), p.size, int(p.stream),
                                 (p.flags & kuv::kPacketKey) != 0});
    }

    const std::vector<PacketStream>& Streams() const override { return m_streams; }
    const std::vector<PacketEntry>& Packets() const override { return m_packets; }
    bool ReadPacket(std::size_t index, std::uint8_t* out) const override
    {
        return m_reader->ReadPacket(index, out);
    }

private:
    std::unique_ptr<kuv::RecordingReader> m_reader;
    std::vector<PacketStream> m_streams;
    std::vector<PacketEntry> m_packets;
};

class OwnCardSeam : public CardSeam
{
public:
    explicit OwnCardSeam(std::shared_ptr<const kuv::Card> card) : m_card(std::move(card))
    {
        // The start time is widened before it is multiplied: 1483142400 times 1000 does not fit in
        // 32 bits.
        for (const kuv::CardEntry& e : m_card->Entries())
            m_list.push_back({e.entry.name, std::int64_t(e.entry.startTime) * 1000,
                              std::int64_t(e.entry.durationMs), e.entry.type == kuv::kTypePhoto,
                              e.index});
    }

    const std::vector<ListedRecording>& Recordings() const override { return m_list; }

    OpenedRecording Open(const ListedRecording& recording) const override
    {
        OpenedRecording opened;
        const kuv::CardEntry* entry = nullptr;
        // Number and name must both match, so a listing that does not belong to this card's entry
        // is turned down and not opened as another recording.
        for (const kuv::CardEntry& e : m_card->Entries())
            if (e.index == recording.entry && e.entry.name == recording.name)
                entry = &e;
        auto reader = std::make_unique<kuv::RecordingReader>();
        if (!entry || !reader->Open(m_card, *entry)) {
            // The state of the card's own file tells a recording that cannot be read from a card
            // that has gone.
            opened.fault = m_card->OpenFile().Valid() ? OpenedRecording::Fault::Unreadable
                                                      : OpenedRecording::Fault::CardGone;
            opened.problem = entry ? reader->Problem() : "the card does not list it";
            return opened;
        }
        // Taken before the next line moves the reader away and leaves this pointer null.
        opened.gps = reader->Gps();
        opened.packets = std::make_shared<ReaderPackets>(std::move(reader));
        return opened;
    }

private:
    std::shared_ptr<const kuv::Card> m_card;
    std::vector<ListedRecording> m_list;
};

} // namespace

std::shared_ptr<const CardSeam> SeamOfCard(std::shared_ptr<const kuv::Card> card)
{
    // Passes on a failed Card::Open from OpenCardSeam as null; the constructor would dereference
    // it.
    if (!card)
        return nullptr;
    return std::make_shared<OwnCardSeam>(std::move(card));
}

std::shared_ptr<const CardSeam> OpenCardSeam(const std::string& path)
{
    return SeamOfCard(kuv::Card::Open(path));
}

} // namespace tovra::kuvcard
