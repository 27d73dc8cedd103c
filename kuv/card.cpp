/*
 * Turns a store or container file into a checked list of recordings, then reads single recordings
 * out of it. Card::Open and Card::FromFd both go through Scanned to Scan, which parses the index,
 * has CheckEntry compare each used entry with the header it points at, and sorts what passes;
 * failures become Damage records. RecordingReader::Open later opens the same file again, confirms
 * that the header still matches the snapshot, and loads and checks the sections. Offsets inside a
 * recording are relative to its first byte: the reader adds m_base, and Card::ReadAt takes
 * absolute positions and bounds them by the scanned size.
 */
#include "kuv/card.h"

#include "base/crc32.h"
#include "kuv/values.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::kuv
{

StoreHeadRead ReadStoreHead(int fd, StoreHead& head, bool withIndex)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        return StoreHeadRead::Unreadable;
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    uint8_t sbBytes[kSuperblockSize];
    // Tested before the read, so a file too small for a superblock is reported as CutShort and not
    // as a read error.
    if (size < sizeof sbBytes)
        return StoreHeadRead::CutShort;
    if (!PreadAll(fd, sbBytes, sizeof sbBytes, 0))
        return StoreHeadRead::Unreadable;
    const auto sb = ParseSuperblock(sbBytes);
    if (!sb)
        return StoreHeadRead::Damaged;
    head.superblock = *sb;
    head.index.clear();
    head.indexBytesRead = 0;
    if (!withIndex)
        return StoreHeadRead::Ok;
    head.index.assign(size_t(sb->indexCapacity) * kIndexEntrySize, 0);
    uint64_t available = 0;
    // The comparison keeps the unsigned subtraction from wrapping when the index would begin at or
    // past the end of the file.
    if (size > sb->indexOffset)
        available = std::min<uint64_t>(head.index.size(), size - sb->indexOffset);
    // Only whole entries are read. A file that ends two and a half entries into the index yields
    // two; the bytes of the half entry stay zero in the buffer and are not counted in
    // indexBytesRead.
    available -= available % kIndexEntrySize;
    if (available > 0 && !PreadAll(fd, head.index.data(), size_t(available), sb->indexOffset))
        return StoreHeadRead::Unreadable;
    head.indexBytesRead = available;
    return StoreHeadRead::Ok;
}

std::shared_ptr<Card> Card::Open(const std::string& path)
{
    struct stat st {
    };
    // The empty test also protects path.back() below, which needs at least one character.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return nullptr;
    std::string root, file = path;
    if (S_ISDIR(st.st_mode)) {
        root = path.back() == '/' ? path : path + '/';
        file = root + kStoreFileName;
    }
    // A FIFO, a device or a folder under the store's name is refused without waiting on it.
    FileDescriptor fd(OpenRegularFile(file, O_RDONLY, &st));
    if (!fd.Valid())
        return nullptr;
    // An empty root means that the path named a file and not a folder, and that alone selects
    // container mode here.
    auto card = Scanned(fd.Get(), root.empty(), root);
    if (!card)
        return nullptr;
    card->m_path = file;
    card->m_device = st.st_dev;
    card->m_inode = st.st_ino;
    return card;
}

// Takes ownership of fd in every case: on failure it is closed here, so the caller must not close
// it again.
std::shared_ptr<Card> Card::FromFd(int fd, bool container, const std::string& root)
{
    auto card = Scanned(fd, container, root);
    if (!card) {
        ::close(fd);
        return nullptr;
    }
    // Set only after the scan succeeded. A card dropped inside Scanned still holds -1, so its
    // destructor leaves the descriptor alone and it is closed exactly once.
    card->m_fd = fd;
    return card;
}

std::shared_ptr<Card> Card::Scanned(int fd, bool container, const std::string& root)
{
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<Card> card(new Card());
    card->m_container = container;
    card->m_root = root;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return nullptr;
    // Must be set before Scan, because ReadAt measures each read of the scan against m_size.
    card->m_size = uint64_t(st.st_size);
    if (!card->Scan(fd))
        return nullptr;
    return card;
}

Card::~Card()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor Card::OpenFile() const
{
    // Hands out a duplicate, so the caller's FileDescriptor can close its own copy while m_fd
    // stays open for later calls. Duplicates share one file position, which does no harm because
    // reads pass their offset explicitly.
    if (m_path.empty())
        return FileDescriptor(m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1);
    struct stat st {
    };
    FileDescriptor fd(OpenRegularFile(m_path, O_RDONLY, &st));
    // Only the file's identity is compared. A file rewritten in place keeps its device and inode
    // and passes; RecordingReader::Open notices a changed header through its CRC and length.
    if (fd.Valid() && (st.st_dev != m_device || st.st_ino != m_inode))
        fd.Reset();
    return fd;
}

bool Card::ReadAt(int fd, uint64_t offset, void* dst, size_t n) const
{
    // Written as a subtraction so that offset + n cannot overflow. With a size of 1000, offset 990
    // and n 20, the test is 20 > 10 and the read is refused.
    if (fd < 0 || offset > m_size || n > m_size - offset)
        return false;
    return PreadAll(fd, dst, n, offset);
}

std::string Card::CheckEntry(int fd, const CardEntry& ce) const
{
    const IndexEntry& e = ce.entry;
    if (e.offset > m_size || e.length > m_size - e.offset)
        return "the recording lies beyond the end of the store";
    if (!m_container) {
        // In a slotted store the entry number fixes the position: with a data offset of 4096 and
        // slots of 1000 bytes, entry 3 must begin at 7096. Without slots a recording may begin
        // anywhere from the data offset on.
        if (m_store.flags & kStoreSlotted) {
            if (e.offset != m_store.dataOffset + uint64_t(ce.index) * m_store.slotSize ||
                e.length > m_store.slotSize)
                return "the recording does not fit its slot";
        } else if (e.offset < m_store.dataOffset) {
            return "the recording overlaps the index";
        }
    }
    uint8_t bytes[kRecordingHeaderSize];
    if (!ReadAt(fd, e.offset, bytes, sizeof bytes))
        return "the recording cannot be read";
    const auto h = ParseRecordingHeader(bytes);
    if (!h)
        return "the recording's header is damaged or missing";
    // The index and the recording are stored apart, so both must agree. The header CRC ties the
    // entry to this very header, and the other fields must match as well before the values
    // themselves are judged.
    if (h->crc != e.headerCrc || h->length != e.length || h->name != e.name || h->type != e.type ||
        h->startTime != e.startTime || h->durationMs != e.durationMs)
        return "the slot holds another recording than its index entry names";
    return CheckEntryValues(e, *h);
}

// Section offsets are used as absolute file positions, which holds because a container's recording
// starts at byte 0. When the stream records cannot be used, the telemetry bits found so far are
// still returned.
uint32_t Card::ContainerFlags(int fd, const RecordingHeader& h) const
{
    // The list bits a card's index would hold for this recording, from its stream records
    // (when they read back intact) and its telemetry counts.
    uint32_t flags = 0;
    if (h.sections[kSectionGps].count > 0)
        flags |= kEntryGps;
    if (h.sections[kSectionGsensor].count > 0)
        flags |= kEntryGsensor;
    const SectionEntry& sec = h.sections[kSectionStreams];
    // The allocation is capped at the largest valid table. A longer section then fails the size
    // comparison below instead of being read in part.
    std::vector<uint8_t> records(
        size_t(std::min<uint64_t>(sec.length, kMaxStreams * kStreamRecordSize)));
    if (records.size() != sec.length || !ReadAt(fd, sec.offset, records.data(), records.size()) ||
        !base::ChecksumMatches(base::Crc32(records.data(), records.size()), sec.crc))
        return flags;
    uint32_t video = 0;
    for (size_t at = 0; at + kStreamRecordSize <= records.size(); at += kStreamRecordSize) {
        if (records[at] == uint8_t(StreamKind::Video))
            ++video;
        else if (records[at] == uint8_t(StreamKind::Audio))
            flags |= kEntryAudio;
    }
    // The number of video streams is stored as a plain count within the mask, not as one bit per
    // stream.
    return flags | (video & kEntryChannelMask);
}

bool Card::Scan(int fd)
{
    if (m_container) {
        // A container file holds one recording from its first byte; its index entry is
        // made up from the header.
        uint8_t bytes[kRecordingHeaderSize];
        if (!ReadAt(fd, 0, bytes, sizeof bytes))
            return false;
        const auto h = ParseRecordingHeader(bytes);
        // The recording may be shorter than the file, but never longer.
        if (!h || h->length > m_size)
            return false;
        // A container whose values disagree opens with its recording counted as damaged, so
        // that the reason can be told.
        if (auto reason = CheckStartTime(h->name, h->startTime); !reason.empty()) {
            m_damage.push_back({0, h->name, std::move(reason)});
            return true;
        }
        CardEntry ce;
        ce.entry.sequence = 1;
        ce.entry.name = h->name;
        ce.entry.type = h->type;
        ce.entry.kindLetter = h->kindLetter;
        ce.entry.startTime = h->startTime;
        ce.entry.durationMs = h->durationMs;
        ce.entry.length = h->length;
        ce.entry.headerCrc = h->crc;
        // The meaning of value depends on the type: a photo of 250000 bytes gets 250000, a video
        // of one minute gets 60000.
        ce.entry.value =
            h->type == kTypePhoto ? uint32_t(h->sections[kSectionPhoto].length) : h->durationMs;
        ce.entry.flags = ContainerFlags(fd, *h);
        m_entries.push_back(ce);
        return true;
    }
    StoreHead head;
    if (ReadStoreHead(fd, head) != StoreHeadRead::Ok)
        return false;
    m_store = head.superblock;
    // A store cut short inside its index keeps the entries that are still whole.
    const std::vector<uint8_t>& index = head.index;
    const uint64_t available = head.indexBytesRead;
    for (uint32_t i = 0; i < m_store.indexCapacity; ++i) {
        CardEntry ce;
        ce.index = i;
        // The zeroed rest of the buffer would pass for free entries, so the cut is reported here
        // and the loop ends. With a capacity of 8 and 5 whole entries, entries 0 to 4 are parsed
        // and a single Damage with index 5 stands for the remaining three.
        if (uint64_t(i + 1) * kIndexEntrySize > available) {
            m_damage.push_back({i, "", "the index is cut short"});
            break;
        }
        const EntryState state =
            ParseIndexEntry(index.data() + size_t(i) * kIndexEntrySize, ce.entry);
        if (state == EntryState::Free)
            continue;
        if (state == EntryState::Damaged) {
            m_damage.push_back({i, "", "the index entry is damaged"});
            continue;
        }
        // A failed check drops only this entry; the rest of the card stays readable.
        if (auto reason = CheckEntry(fd, ce); !reason.empty()) {
            m_damage.push_back({i, ce.entry.name, std::move(reason)});
            continue;
        }
        m_entries.push_back(std::move(ce));
    }
    // Entries equal in all three keys keep their index order, since the sort is stable.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CardEntry& a, const CardEntry& b) {
                         if (a.entry.startTime != b.entry.startTime)
                             return a.entry.startTime < b.entry.startTime;
                         if (a.entry.name != b.entry.name)
                             return a.entry.name < b.entry.name;
                         return a.entry.sequence < b.entry.sequence;
                     });
    return true;
}

// The list is sorted by start time first, so the last match need not be the newest and all entries
// are searched. The pointer refers into m_entries and is valid only while the card lives.
const CardEntry* Card::Find(const std::string& name) const
{
    const CardEntry* found = nullptr;
    for (const auto& e : m_entries)
        if (e.entry.name == name && (!found || e.entry.sequence > found->entry.sequence))
            found = &e;
    return found;
}

// The offset counts from the start of the recording. Needs the file still held: after ReleaseFile
// the descriptor is negative and ReadAt refuses it.
bool RecordingReader::ReadRange(uint64_t offset, void* dst, size_t n) const
{
    if (offset > m_header.length || n > m_header.length - offset)
        return false;
    return m_card->ReadAt(m_file.Get(), m_base + offset, dst, n);
}

bool RecordingReader::ReadSection(int section, uint64_t limit, std::vector<uint8_t>& out) const
{
    // Indexed by section number, so the order must follow the section constants. A section added
    // without a name here would leave a null pointer for the messages below.
    static const char* const kNames[kSectionCount] = {
        "stream records", "codec set-up",   "packet table", "media",
        "GPS track",      "G-sensor track", "photo"};
    const auto& s = m_header.sections[section];
    // Checked before the resize, so a wrong length in the header cannot cause a huge allocation.
    if (s.length > limit) {
        m_problem = std::string("the ") + kNames[section] + " section is larger than any can be";
        return false;
    }
    out.resize(size_t(s.length));
    // An empty section skips the read, but its stored CRC must still match that of zero bytes.
    if ((!out.empty() && !ReadRange(s.offset, out.data(), out.size())) ||
        !base::ChecksumMatches(base::Crc32(out.data(), out.size()), s.crc)) {
        m_problem = std::string("the ") + kNames[section] + " section is damaged";
        return false;
    }
    return true;
}

bool RecordingReader::Refuse(std::string reason)
{
    m_problem = std::move(reason);
    return false;
}

// The steps build on each other: the header bounds the section reads, the parsed streams are
// needed for the packets, and both are needed for the plan. After a false return the members may
// be partly filled, so only a reader whose Open returned true should be used.
bool RecordingReader::Open(std::shared_ptr<const Card> card, const CardEntry& entry)
{
    m_card = std::move(card);
    m_base = entry.entry.offset;
    m_problem.clear();
    m_file = m_card->OpenFile();
    if (!m_file.Valid())
        return Refuse("the card's file is gone or was replaced");
    uint8_t bytes[kRecordingHeaderSize];
    // Goes to the card directly because ReadRange is bounded by m_header, which is not loaded yet.
    if (!m_card->ReadAt(m_file.Get(), m_base, bytes, sizeof bytes))
        return Refuse("the recording cannot be read");
    const auto h = ParseRecordingHeader(bytes);
    if (!h || h->crc != entry.entry.headerCrc || h->length != entry.entry.length)
        return Refuse("the recording's header is damaged or changed since the card was read");
    m_header = *h;
    std::vector<uint8_t> streams, extradata, packets, gps, gsensor;
    // Media and photo bytes are left out here; ReadPacket or VerifyMedia checks the former by
    // packet, ReadPhoto the latter.
    if (!ReadSection(kSectionStreams, kMaxStreams * kStreamRecordSize, streams) ||
        !ReadSection(kSectionExtradata, kMaxStreams * uint64_t(kMaxExtradataBytes), extradata) ||
        !ReadSection(kSectionPackets, kMaxPacketTableBytes, packets) ||
        !ReadSection(kSectionGps, kMaxGpsRecords * kGpsRecordSize, gps) ||
        !ReadSection(kSectionGsensor, kMaxGsensorSamples * kGsensorSampleSize, gsensor))
        return false;
    if (auto reason = ParseGps(m_header, gps, m_gps); !reason.empty())
        return Refuse(std::move(reason));
    if (auto reason = ParseGsensor(m_header, gsensor, m_gsensor); !reason.empty())
        return Refuse(std::move(reason));
    if (m_header.type == kTypePhoto) {
        if (m_header.streamCount != 0 || m_header.sections[kSectionPackets].count != 0)
            return Refuse("a photo holds streams or packets");
        return true;
    }
    if (auto reason = ParseStreams(m_header, streams, extradata, m_streams); !reason.empty())
        return Refuse(std::move(reason));
    if (auto reason = ParsePackets(m_header, m_streams, packets, m_packets); !reason.empty())
        return Refuse(std::move(reason));
    if (m_packets.empty())
        return Refuse("the video recording holds no packet");
    if (auto reason = CheckRecordingValues(entry.entry, m_header, m_streams, m_packets);
        !reason.empty())
        return Refuse(std::move(reason));
    // An empty result means success, so m_problem also ends up empty when the plan is good.
    m_problem = PlanAvi(m_streams, m_packets, m_plan);
    if (!m_problem.empty())
        return false;
    // The AVI muxer takes a video only when its first packet opens with a start code.
    for (size_t k = 0; k < m_streams.size(); ++k) {
        if (m_streams[k].kind != StreamKind::Video)
            continue;
        const auto first = std::find_if(m_packets.begin(), m_packets.end(),
                                        [&](const PacketInfo& p) { return p.stream == k; });
        if (first == m_packets.end())
            continue;
        uint8_t b[4] = {};
        // Accepts the start codes 00 00 01 and 00 00 00 01. The minimum of 5 bytes leaves at least
        // one byte after the longer form. A packet beginning 00 00 02 1A, as a length prefix
        // might, is refused.
        if (first->size < 5 || !ReadRange(MediaOffset() + first->offset, b, sizeof b) ||
            !(b[0] == 0 && b[1] == 0 && (b[2] == 1 || (b[2] == 0 && b[3] == 1))))
            return Refuse("a video's first packet is not H.264 in byte-stream form");
    }
    return true;
}

// Sets m_problem although it is const, so calls on one reader must not overlap, unlike ReadPacket.
bool RecordingReader::ReadPhoto(std::vector<uint8_t>& out, uint64_t maxBytes) const
{
    if (m_header.type != kTypePhoto || m_header.sections[kSectionPhoto].length == 0) {
        m_problem = "the recording holds no photo";
        return false;
    }
    if (!ReadSection(kSectionPhoto, std::min(maxBytes, kMaxPhotoSectionBytes), out))
        return false;
    // The CRC only shows that the bytes are as stored; this shows that they look like a picture.
    if (!IsWholeJpeg(out.data(), out.size())) {
        m_problem = "the photo is not a whole JPEG picture";
        return false;
    }
    return true;
}

bool RecordingReader::ReadPacket(size_t i, uint8_t* dst) const
{
    if (i >= m_packets.size() || !dst)
        return false;
    const PacketInfo& p = m_packets[i];
    const uint64_t at = MediaOffset() + p.offset;
    // Keeps the packet inside its own recording; ReadAt alone would let it run on into the next
    // one.
    if (at > m_header.length || p.size > m_header.length - at)
        return false;
    // Declared outside the branch so that a freshly opened file stays open until the read below is
    // done. If opening fails, fd is negative and ReadAt returns false.
    FileDescriptor own;
    int fd = m_file.Get();
    if (fd < 0) {
        own = m_card->OpenFile();
        fd = own.Get();
    }
    // The bytes reach dst before the CRC is compared, so after a false return its contents must
    // not be used.
    return m_card->ReadAt(fd, m_base + at, dst, p.size) &&
           base::ChecksumMatches(base::Crc32(dst, p.size), p.crc);
}

// Reads through ReadRange, so the reader must not have released its file. A recording without
// packets, such as a photo, passes without any read.
bool VerifyMedia(const RecordingReader& reader)
{
    std::vector<uint8_t> buffer;
    for (const auto& p : reader.Packets()) {
        buffer.resize(p.size);
        if (!reader.ReadRange(reader.MediaOffset() + p.offset, buffer.data(), p.size) ||
            !base::ChecksumMatches(base::Crc32(buffer.data(), p.size), p.crc))
            return false;
    }
    return true;
}

} // namespace tovra::kuv
