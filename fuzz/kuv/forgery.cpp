/*
 * Changes one number in a store or in a single recording, and makes the checksums agree with the
 * changed bytes again. ForgeValue leaves the CRCs as they were, so RecomputeChecksums has to run
 * after it for them to match. Both find their targets through Recordings, which checks offsets
 * read from the bytes before they are used, and both edit the caller's vector in place without
 * resizing it.
 */
#include "forgery.h"

#include "base/crc32.h"
#include "kuv/bytes.h"
#include "kuv/format.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace tovra::kuv;

namespace tovra::fuzz
{
namespace
{

// Places inside the store and the recording (kuv/FORMAT.md).
constexpr size_t kSbCapacity = 16, kSbIndexOffset = 24;
constexpr size_t kEntryStart = 56, kEntryLength = 60, kEntryOffset = 64, kEntryBytes = 72;
constexpr size_t kEntryFlags = 80, kEntryValue = 84, kEntryHeaderCrc = 88;
constexpr size_t kHeaderStart = 60, kHeaderLength = 64;
// A directory entry holds the section's offset from the recording's start, its length at byte 8
// and its CRC at byte 16.
constexpr size_t kDirectory = 72, kDirectoryEntry = 24;

bool Inside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Written with a subtraction because offset + length could wrap past 64 bits and pass as a
    // small sum.
    return offset <= size && length <= size - offset;
}

// A recording at `at` of the bytes, `size` bytes long at most.
struct Place {
    size_t at = 0;
    size_t size = 0;
    size_t entry = SIZE_MAX; // its index entry, none for a container file
};

std::vector<Place> Recordings(const std::vector<uint8_t>& b)
{
    std::vector<Place> out;
    if (!IsStore(b)) {
        if (b.size() >= kRecordingHeaderSize)
            out.push_back({0, b.size(), SIZE_MAX});
        return out;
    }
    if (b.size() < kSuperblockSize)
        return out;
    // The capacity comes from the bytes and may be huge, so the bound keeps the walk short.
    const uint64_t capacity = std::min<uint64_t>(Get32(&b[kSbCapacity]), kMaxIndexCapacity);
    const uint64_t index = Get64(&b[kSbIndexOffset]);
    for (uint64_t i = 0; i < capacity; ++i) {
        const uint64_t entry = index + i * kIndexEntrySize;
        if (!Inside(entry, kIndexEntrySize, b.size()))
            break;
        if (std::memcmp(&b[entry], "KUVE", 4) != 0)
            continue; // a free entry, or one no forger would keep
        const uint64_t offset = Get64(&b[entry + kEntryOffset]);
        if (offset < kSuperblockSize)
            continue;
        const uint64_t length = Get64(&b[entry + kEntryBytes]);
        // The whole header must lie in the bytes, whatever length the entry claims, because the
        // callers read it without another check. The length is cut to what is left, so it may
        // still be smaller than a header; RecomputeRecording then does nothing.
        if (offset < b.size() && b.size() - offset >= kRecordingHeaderSize)
            out.push_back({size_t(offset), size_t(std::min<uint64_t>(length, b.size() - offset)),
                           size_t(entry)});
    }
    return out;
}

void RecomputeRecording(uint8_t* b, size_t size)
{
    if (size < kRecordingHeaderSize)
        return;
    auto section = [&](int i) {
        const uint8_t* d = b + kDirectory + size_t(i) * kDirectoryEntry;
        return std::pair<uint64_t, uint64_t>{Get64(d), Get64(d + 8)};
    };
    // The order runs from the inside out: packet CRCs are stored in the packet table, the table's
    // CRC goes into the directory, and the header's CRC is taken last. A packet that reaches
    // outside the media section keeps its old CRC.
    const auto [media, mediaLength] = section(kSectionMedia);
    const auto [table, tableLength] = section(kSectionPackets);
    if (Inside(media, mediaLength, size) && Inside(table, tableLength, size)) {
        for (uint64_t at = table; at + kPacketRecordSize <= table + tableLength;
             at += kPacketRecordSize) {
            uint8_t* r = b + at;
            const uint64_t offset = Get64(r);
            const uint32_t length = Get32(r + 24);
            if (Inside(offset, length, mediaLength))
                Put32(r + 28, tovra::base::Crc32(b + media + offset, length));
        }
    }
    for (int i = 0; i < kSectionCount; ++i) {
        const auto [offset, length] = section(i);
        if (i != kSectionMedia && Inside(offset, length, size))
            Put32(b + kDirectory + size_t(i) * kDirectoryEntry + 16,
                  tovra::base::Crc32(b + offset, size_t(length)));
    }
    Put32(b + kRecordingHeaderSize - 4, tovra::base::Crc32(b, kRecordingHeaderSize - 4));
}

// The remainder of pick by 4 chooses the way and pick / 4 feeds it: a listed bound, a step of -8
// to +7, a factor of 2 to 8, or the number itself. With pick 5 the old value changes by 1 - 8 =
// -7, so 3 becomes 0xFFFFFFFC under a 32-bit mask.
uint64_t Pick(uint64_t old, uint64_t pick, uint64_t widest)
{
    static const uint64_t kBounds[] = {0,          1,          2,          0x7FFFFFFF, 0x80000000,
                                       0xFFFFFFFF, 8192,       8193,       65535,      1000,
                                       86400000,   1000000000, 1ull << 48, 90000,      30000};
    switch (pick % 4) {
    case 0:
        return kBounds[(pick / 4) % (sizeof kBounds / sizeof kBounds[0])] & widest;
    case 1:
        return (old + (pick / 4) % 16 - 8) & widest;
    case 2:
        return (old * ((pick / 4) % 7 + 2)) & widest;
    default:
        return (pick / 4) & widest;
    }
}

} // namespace

bool IsStore(const std::vector<uint8_t>& b)
{
    return b.size() >= 8 && std::memcmp(b.data(), "KUVSTORE", 8) == 0;
}

void RecomputeChecksums(std::vector<uint8_t>& b)
{
    for (const Place& p : Recordings(b)) {
        RecomputeRecording(&b[p.at], p.size);
        if (p.entry == SIZE_MAX)
            continue;
        uint8_t* e = &b[p.entry];
        // The entry repeats the header's CRC, so the recording has to be finished first, and the
        // entry's own CRC comes after this copy because it covers it.
        Put32(e + kEntryHeaderCrc, Get32(&b[p.at + kRecordingHeaderSize - 4]));
        Put32(e + kIndexEntrySize - 4, tovra::base::Crc32(e, kIndexEntrySize - 4));
    }
    if (IsStore(b) && b.size() >= kSuperblockSize)
        Put32(&b[kSuperblockSize - 4], tovra::base::Crc32(b.data(), kSuperblockSize - 4));
}

void ForgeValue(std::vector<uint8_t>& b, uint64_t choice, uint64_t pick)
{
    const std::vector<Place> places = Recordings(b);
    if (places.empty())
        return;
    // One number makes three choices. With 3 recordings, choice 112 takes the second (112 % 3 = 1)
    // and leaves 37; 37 % 16 = 5 is the stream width, and 37 / 16 = 2 picks the record, modulo the
    // number of records.
    const Place& p = places[choice % places.size()];
    choice /= places.size();
    uint8_t* h = &b[p.at];
    uint8_t* e = p.entry == SIZE_MAX ? nullptr : &b[p.entry];
    // A 32-bit value of the header and its copy in the index entry, changed together.
    auto both = [&](size_t header, size_t entry) {
        const uint32_t v = uint32_t(Pick(Get32(h + header), pick, 0xFFFFFFFF));
        Put32(h + header, v);
        if (e)
            Put32(e + entry, v);
        // For the length, the entry's value field gets the same number too; case 3 below changes
        // that field alone, so the two can disagree.
        if (e && header == kHeaderLength)
            Put32(e + kEntryValue, v);
    };
    auto in = [&](int section, size_t record, size_t field, size_t width) {
        const uint64_t at = Get64(h + kDirectory + size_t(section) * kDirectoryEntry);
        const uint64_t length = Get64(h + kDirectory + size_t(section) * kDirectoryEntry + 8);
        // A section shorter than one record is left alone, which also keeps n above zero for the
        // remainder below.
        if (!Inside(at, length, p.size) || length < record)
            return;
        const uint64_t n = length / record;
        uint8_t* r = h + at + (choice / 16 % n) * record + field;
        if (width == 2)
            Put16(r, uint16_t(Pick(Get16(r), pick, 0xFFFF)));
        else if (width == 4)
            Put32(r, uint32_t(Pick(Get32(r), pick, 0xFFFFFFFF)));
        else
            Put64(r, Pick(Get64(r), pick, ~0ull));
    };
    switch (choice % 16) {
    case 0:
        return both(kHeaderStart, kEntryStart);
    case 1:
    // Fields with two case labels are picked twice as often when choice is evenly spread.
    case 2:
        return both(kHeaderLength, kEntryLength);
    case 3:
        if (e)
            Put32(e + kEntryValue, uint32_t(Pick(Get32(e + kEntryValue), pick, 0xFFFFFFFF)));
        return;
    case 4:
        // The mask also clears whatever flags were set above the low five bits.
        if (e)
            Put32(e + kEntryFlags, uint32_t(Pick(Get32(e + kEntryFlags), pick, 0x1F)));
        return;
    case 5:
        return in(kSectionStreams, kStreamRecordSize, 4, 2); // width
    case 6:
        return in(kSectionStreams, kStreamRecordSize, 6, 2); // height
    case 7:
    case 8:
        return in(kSectionStreams, kStreamRecordSize, 8, 4); // time base numerator
    case 9:
    case 10:
        return in(kSectionStreams, kStreamRecordSize, 12, 4); // time base denominator
    case 11:
        return in(kSectionStreams, kStreamRecordSize, 16, 4); // sample rate
    case 12:
        return in(kSectionPackets, kPacketRecordSize, 8, 8); // pts
    case 13:
        return in(kSectionPackets, kPacketRecordSize, 16, 8); // dts
    case 14:
        return in(kSectionPackets, kPacketRecordSize, 32, 4); // duration
    default:
        return in(kSectionGps, kGpsRecordSize, 0, 4); // a fix's second
    }
}

} // namespace tovra::fuzz
