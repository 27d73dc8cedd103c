// Reading a card: the store file of a card folder, or one single-recording container
// file. A Card is an immutable snapshot of the index taken when it is opened; the handle
// swaps in a new snapshot to see later changes. Every read is bounded by the file's size
// and the entry's own extent, so a damaged card never leads a read outside its files.
//
// A Card holds no descriptor on the card: the file is opened for the scan and again for
// each call that reads a recording, and closed when that call ends, so the card can be
// unmounted while the viewer shows its lists or plays a working copy.
#pragma once

#include "kuv/aviplan.h"
#include "kuv/fileio.h"
#include "kuv/format.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra::kuv
{

// The head of an open store: its superblock and its index, as the file holds them.
struct StoreHead {
    Superblock superblock;
    // Room for every entry the superblock names; entries the file does not hold read as
    // zero (free).
    std::vector<uint8_t> index;
    // Bytes of whole entries read into `index` (less than its size when the file ends
    // inside the index).
    uint64_t indexBytesRead = 0;
};
enum class StoreHeadRead {
    Ok,
    CutShort,
    Damaged,
    Unreadable
};
// Reads the superblock at the start of the open store `fd` and, when `withIndex`, the index
// it names. Every read stays within the file's size: CutShort when the superblock is not
// whole, Damaged when it does not parse, Unreadable on a read error.
StoreHeadRead ReadStoreHead(int fd, StoreHead& head, bool withIndex = true);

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
    // neither opens as a regular file or the store's superblock is damaged.
    static std::shared_ptr<Card> Open(const std::string& path);
    // Reads an already open store (container = false) or container file; takes the fd and
    // keeps it for later reads (an in-memory file has no path to open again).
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
    // Opens the scanned file for one call's reads. Invalid when the file is gone, is no
    // longer a regular file, or is another file than the one scanned (a card swapped under
    // the same mount point).
    FileDescriptor OpenFile() const;
    // Reads n bytes at an absolute offset of the file opened by OpenFile; false when any
    // byte lies outside the scanned size or cannot be read.
    bool ReadAt(int fd, uint64_t offset, void* dst, size_t n) const;

private:
    Card() = default;
    static std::shared_ptr<Card> Scanned(int fd, bool container, const std::string& root);
    bool Scan(int fd);
    uint32_t ContainerFlags(int fd, const RecordingHeader& h) const;
    // Empty when the entry's recording is where the entry says, else what is wrong.
    std::string CheckEntry(int fd, const CardEntry& e) const;

    std::string m_path; // the file read, empty for a card made from a descriptor
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_fd = -1; // only for a card made from a descriptor
    bool m_container = false;
    uint64_t m_size = 0;
    std::string m_root;
    Superblock m_store;
    std::vector<CardEntry> m_entries;
    std::vector<Damage> m_damage;
};

// One recording opened for reading: its header and the sections a copy needs, all
// checked against their CRCs, and for a video the AVI copy's time stamps planned (so a
// recording that the muxer would refuse is refused here, by the copies and the card tool's
// check alike). The card's file stays open for as long as the reader lives.
class RecordingReader
{
public:
    // Reads and checks the header, streams, packet table and telemetry.
    bool Open(std::shared_ptr<const Card> card, const CardEntry& entry);
    // Why Open or ReadPhoto failed: every refusal has its reason.
    const std::string& Problem() const { return m_problem; }
    // The AVI copy's time bases and decode times (a video recording).
    const AviPlan& Plan() const { return m_plan; }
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
    // Lets the card's file go: from now on each ReadPacket opens it, reads and closes it
    // again (a reader kept for playing a recording holds nothing of the card between reads).
    void ReleaseFile() { m_file.Reset(); }
    // Packet i's bytes, checked against its CRC, into dst (Packets()[i].size bytes); false
    // when the card's file is gone or replaced, cut short, or the bytes are damaged. Any
    // thread; calls may overlap once the file is released.
    bool ReadPacket(size_t i, uint8_t* dst) const;

private:
    // Reads and checks one section; on failure Problem() says which and why.
    bool ReadSection(int section, uint64_t limit, std::vector<uint8_t>& out) const;
    bool Refuse(std::string reason);

    std::shared_ptr<const Card> m_card;
    FileDescriptor m_file;
    mutable std::string m_problem;
    AviPlan m_plan;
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
