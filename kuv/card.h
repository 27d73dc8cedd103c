// Reading a card: the store file of a card folder, or one single-recording container
// file. A Card is an immutable snapshot of the index taken when it is opened; the handle
// swaps in a new snapshot to see later changes. Every read is bounded by the file's size
// and the entry's own extent, so a damaged card never leads a read outside its files.
#pragma once

#include "kuv/format.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra::kuv
{

struct CardEntry {
    IndexEntry entry;
    uint32_t index = 0; // index entry (and, in a slotted store, slot) number
};

// An index entry in use that failed a check.
struct Damage {
    uint32_t index = 0;
    std::string name; // empty when the entry itself is unreadable
    std::string reason;
};

class Card
{
public:
    // A card folder holding the store file, or a container file (".kuv"). Null when
    // neither opens or the store's superblock is damaged.
    static std::shared_ptr<Card> Open(const std::string& path);
    // Reads an already open store (container = false) or container file; takes the fd.
    static std::shared_ptr<Card> FromFd(int fd, bool container, const std::string& root);
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // The readable recordings, ordered by start time, then name, then write order.
    const std::vector<CardEntry>& Entries() const { return m_entries; }
    // Index entries in use that failed a check (left out of Entries).
    int DamagedCount() const { return int(m_damage.size()); }
    const std::vector<Damage>& Damages() const { return m_damage; }
    // The recording of that name; the newest when a name is stored twice.
    const CardEntry* Find(const std::string& name) const;
    bool IsContainerFile() const { return m_container; }
    const Superblock& Store() const { return m_store; }
    // The card folder (where "menu.cfg" lives); empty for a container file.
    const std::string& Root() const { return m_root; }
    uint64_t FileSize() const { return m_size; }
    // Reads n bytes at an absolute offset of the file; false when any byte lies outside it.
    bool ReadAt(uint64_t offset, void* dst, size_t n) const;

private:
    Card() = default;
    bool Scan();
    // Empty when the entry's recording is where the entry says, else what is wrong.
    std::string CheckEntry(const CardEntry& e) const;

    int m_fd = -1;
    bool m_container = false;
    uint64_t m_size = 0;
    std::string m_root;
    Superblock m_store;
    std::vector<CardEntry> m_entries;
    std::vector<Damage> m_damage;
};

// One recording opened for reading: its header and the sections a copy needs, all
// checked against their CRCs.
class RecordingReader
{
public:
    // Reads and checks the header, streams, packet table and telemetry.
    bool Open(std::shared_ptr<const Card> card, const CardEntry& entry);
    const RecordingHeader& Header() const { return m_header; }
    const std::vector<StreamInfo>& Streams() const { return m_streams; }
    const std::vector<PacketInfo>& Packets() const { return m_packets; }
    const std::vector<GpsRecord>& Gps() const { return m_gps; }
    const std::vector<GsensorSample>& Gsensor() const { return m_gsensor; }
    // The photo's bytes (checked); false when damaged or larger than maxBytes.
    bool ReadPhoto(std::vector<uint8_t>& out, uint64_t maxBytes) const;
    // The raw bytes of the whole recording (a container file's content).
    bool ReadRange(uint64_t offset, void* dst, size_t n) const;
    uint64_t MediaOffset() const { return m_header.sections[kSectionMedia].offset; }
    uint64_t Length() const { return m_header.length; }

private:
    bool ReadSection(int section, uint64_t limit, std::vector<uint8_t>& out) const;

    std::shared_ptr<const Card> m_card;
    uint64_t m_base = 0;
    RecordingHeader m_header;
    std::vector<StreamInfo> m_streams;
    std::vector<PacketInfo> m_packets;
    std::vector<GpsRecord> m_gps;
    std::vector<GsensorSample> m_gsensor;
};

// Checks every packet of a recording against its CRC (what "kuvcard verify" does for
// each entry); false on the first damaged packet.
bool VerifyMedia(const RecordingReader& reader);

} // namespace tovra::kuv
