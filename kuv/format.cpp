/*
 * Turns recordings, the store's superblock and its index entries into fixed-layout bytes and back.
 * SerializeRecording builds the small sections in memory, places all sections behind a 256-byte
 * header and computes the header's CRC last. Reading runs the other way: ParseRecordingHeader has
 * to succeed first, because the section parsers take their counts and the media length from its
 * result, and ParsePackets also needs the streams that ParseStreams handed out. The functions keep
 * no state between calls and do no file access. The section parsers compare no CRC themselves;
 * they check sizes, counts and ranges.
 */
#include "kuv/format.h"

#include "base/crc32.h"
#include "kuv/bytes.h"

#include <cstring>
#include <numeric>

namespace tovra::kuv
{
namespace
{

// These arrays have no terminating zero, so they are only copied and compared over exactly 8 or 4
// bytes, never used as C strings.
constexpr char kStoreMagic[8] = {'K', 'U', 'V', 'S', 'T', 'O', 'R', 'E'};
constexpr char kRecordingMagic[8] = {'K', 'U', 'V', 'R', 'E', 'C', 'R', 'D'};
constexpr char kEntryMagic[4] = {'K', 'U', 'V', 'E'};

// Fixed places inside the recording header.
constexpr size_t kHeaderName = 16;
constexpr size_t kHeaderType = 56;
// Three 32-bit numbers start here: the start time at 60, the duration at 64 and the section count
// at 68. The directory follows at 72.
constexpr size_t kHeaderStart = 60;
constexpr size_t kHeaderDirectory = 72;
constexpr size_t kDirectoryEntrySize = 24;
// The header is full: seven directory entries end at 240, the length takes 240 to 247, the
// G-sensor rate 248 to 251 and the CRC the last four bytes. An eighth section would move this to
// 264, past the 256 bytes, so it needs a larger header.
constexpr size_t kHeaderLength = kHeaderDirectory + kSectionCount * kDirectoryEntrySize; // 240
constexpr size_t kHeaderGsensorRate = kHeaderLength + 8;                                 // 248
constexpr size_t kHeaderCrc = kRecordingHeaderSize - 4;

// Stops at the first zero or at the end of the slot, so it cannot read into the next field. The
// parsers call it after NameFitsSlot, when a zero is known to be there.
std::string NameFromSlot(const uint8_t* p)
{
    size_t n = 0;
    while (n < kNameSlotSize && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The search for the zero has to come first: IsPlainName gets a bare pointer without a length, so
// an unterminated slot would give it no end within the 40 bytes.
bool NameFitsSlot(const uint8_t* p)
{
    // The slot must hold a terminated, plain name.
    if (std::memchr(p, 0, kNameSlotSize) == nullptr)
        return false;
    return IsPlainName(reinterpret_cast<const char*>(p));
}

} // namespace

// Both parsers compare the stored type byte with this answer. A letter missing here, lower case
// included, makes a header refused and an index entry Damaged, so a new kind has to be added here
// before it can be read back.
std::optional<RecordingType> TypeOfKindLetter(char letter)
{
    switch (letter) {
    case 'N':
    case 'R':
    case 'I':
        return kTypeContinuous;
    case 'E':
        return kTypeEvent;
    case 'P':
    case 'M':
        return kTypeParking;
    case 'J':
        return kTypePhoto;
    default:
        return std::nullopt;
    }
}

// Two videos with sound, a GPS track and G-sensor samples give 2 + 4 + 8 + 16 = 30. A recording
// without streams has 0 in the channel bits.
uint32_t EntryFlagsOf(const Recording& r)
{
    uint32_t flags = 0, video = 0;
    for (const auto& s : r.streams) {
        if (s.kind == StreamKind::Video)
            ++video;
        else
            flags |= kEntryAudio;
    }
    // The mask keeps the video count in its two bits, so that it cannot spill into the sound bit.
    flags |= video & kEntryChannelMask;
    if (!r.gps.empty())
        flags |= kEntryGps;
    if (!r.gsensor.empty())
        flags |= kEntryGsensor;
    return flags;
}

// The recording must already be consistent: r.type has to be the type of the name's kind letter,
// and each packet's offset and size must lie inside r.media. The type is written as given, and
// ParseRecordingHeader refuses a mismatch.
std::vector<uint8_t> SerializeRecording(Recording& r, RecordingHeader* headerOut)
{
    std::array<std::vector<uint8_t>, kSectionCount> sec;
    std::array<uint32_t, kSectionCount> counts{};

    // Streams and their codec set-up bytes.
    for (const auto& s : r.streams) {
        std::array<uint8_t, kStreamRecordSize> rec{};
        rec[0] = uint8_t(s.kind);
        rec[1] = uint8_t(s.codec);
        rec[2] = s.channel;
        rec[3] = s.audioChannels;
        Put16(&rec[4], s.width);
        Put16(&rec[6], s.height);
        Put32(&rec[8], s.timeBaseNum);
        Put32(&rec[12], s.timeBaseDen);
        Put32(&rec[16], s.sampleRate);
        Put32(&rec[20], s.bitRate);
        // The current size of the extradata section is this stream's offset, so it must be taken
        // before the insert below. With set-up bytes of 40 and 38, the second stream gets offset
        // 40 and length 38.
        Put32(&rec[24], uint32_t(sec[kSectionExtradata].size()));
        Put32(&rec[28], uint32_t(s.extradata.size()));
        sec[kSectionExtradata].insert(sec[kSectionExtradata].end(), s.extradata.begin(),
                                      s.extradata.end());
        sec[kSectionStreams].insert(sec[kSectionStreams].end(), rec.begin(), rec.end());
    }
    counts[kSectionStreams] = uint32_t(r.streams.size());

    // Packets are taken by reference because the CRC is also stored in the caller's recording, not
    // just in the table.
    for (auto& p : r.packets) {
        p.crc = base::Crc32(r.media.data() + p.offset, p.size);
        std::array<uint8_t, kPacketRecordSize> rec{};
        Put64(&rec[0], p.offset);
        // Times are signed and are stored as two's complement: a dts of -1 becomes all one bits,
        // and the cast in ParsePackets turns it back into -1.
        Put64(&rec[8], uint64_t(p.pts));
        Put64(&rec[16], uint64_t(p.dts));
        Put32(&rec[24], p.size);
        Put32(&rec[28], p.crc);
        Put32(&rec[32], p.duration);
        rec[36] = p.stream;
        rec[37] = p.flags;
        sec[kSectionPackets].insert(sec[kSectionPackets].end(), rec.begin(), rec.end());
    }
    counts[kSectionPackets] = uint32_t(r.packets.size());

    for (const auto& g : r.gps) {
        std::array<uint8_t, kGpsRecordSize> rec{};
        Put32(&rec[0], g.second);
        Put32(&rec[4], uint32_t(g.text.size()));
        // The text has a fixed field of 128 bytes after the 8 bytes of second and length, which
        // makes the 136 of a record. Shorter text is followed by zeros from the cleared array.
        std::memcpy(&rec[8], g.text.data(), std::min(g.text.size(), size_t(128)));
        sec[kSectionGps].insert(sec[kSectionGps].end(), rec.begin(), rec.end());
    }
    counts[kSectionGps] = uint32_t(r.gps.size());

    for (const auto& g : r.gsensor) {
        uint8_t rec[kGsensorSampleSize];
        PutFloat(rec, g.x);
        PutFloat(rec + 4, g.y);
        PutFloat(rec + 8, g.z);
        sec[kSectionGsensor].insert(sec[kSectionGsensor].end(), rec, rec + kGsensorSampleSize);
    }
    counts[kSectionGsensor] = uint32_t(r.gsensor.size());
    counts[kSectionPhoto] = r.photo.empty() ? 0 : 1;
    // The media section's count is the number of packets, and ParsePackets insists that it equals
    // the packet table's count.
    counts[kSectionMedia] = uint32_t(r.packets.size());

    RecordingHeader h;
    h.name = r.name;
    h.type = r.type;
    // The kind letter is the name's 17th character. A shorter name gives 0, which has no type, so
    // the parser would refuse such a header.
    h.kindLetter = r.name.size() > 16 ? r.name[16] : 0;
    h.streamCount = uint8_t(r.streams.size());
    h.startTime = r.startTime;
    h.durationMs = r.durationMs;
    h.gsensorRate = r.gsensorRate;

    // Sections follow the header in directory order, each on an 8-byte boundary.
    uint64_t at = kRecordingHeaderSize;
    for (int i = 0; i < kSectionCount; ++i) {
        // All three choices are vectors of the same type, so the reference binds to the original
        // and the media is not copied.
        const auto& bytes =
            (i == kSectionMedia) ? r.media : (i == kSectionPhoto ? r.photo : sec[i]);
        h.sections[i].offset = at;
        h.sections[i].length = bytes.size();
        h.sections[i].count = counts[i];
        h.sections[i].crc = (i == kSectionMedia) ? 0 : base::Crc32(bytes.data(), bytes.size());
        // Rounds up to a multiple of 8 while the directory keeps the true length: a 100-byte
        // section at 256 is recorded as 100 bytes, and the next one starts at 360.
        at += (bytes.size() + 7) & ~uint64_t(7);
    }
    h.length = at;

    // Starting from zeros gives the padding between sections and the unused header bytes a fixed
    // value.
    std::vector<uint8_t> out(at, 0);
    uint8_t* p = out.data();
    std::memcpy(p, kRecordingMagic, 8);
    Put16(p + 8, kFormatVersion);
    Put16(p + 10, uint16_t(kRecordingHeaderSize));
    // At most 39 characters are copied into the 40-byte slot, so its last byte stays zero as the
    // terminator NameFitsSlot looks for.
    std::memcpy(p + kHeaderName, r.name.data(), std::min(r.name.size(), kMaxNameLength));
    p[kHeaderType] = h.type;
    p[kHeaderType + 1] = uint8_t(h.kindLetter);
    p[kHeaderType + 2] = h.streamCount;
    Put32(p + kHeaderStart, h.startTime);
    Put32(p + kHeaderStart + 4, h.durationMs);
    Put32(p + kHeaderStart + 8, kSectionCount);
    for (int i = 0; i < kSectionCount; ++i) {
        uint8_t* d = p + kHeaderDirectory + i * kDirectoryEntrySize;
        Put64(d, h.sections[i].offset);
        Put64(d + 8, h.sections[i].length);
        Put32(d + 16, h.sections[i].crc);
        Put32(d + 20, h.sections[i].count);
    }
    Put64(p + kHeaderLength, h.length);
    Put32(p + kHeaderGsensorRate, h.gsensorRate);
    // Every other header field must be in place by now, since the sum covers all 252 bytes before
    // it. The directory holds the section CRCs, so this value depends on those sections' content
    // too. It goes into h as well, for a caller that wants to put it in an index entry.
    h.crc = base::Crc32(p, kHeaderCrc);
    Put32(p + kHeaderCrc, h.crc);

    for (int i = 0; i < kSectionCount; ++i) {
        const auto& bytes =
            (i == kSectionMedia) ? r.media : (i == kSectionPhoto ? r.photo : sec[i]);
        if (!bytes.empty())
            std::memcpy(p + h.sections[i].offset, bytes.data(), bytes.size());
    }
    if (headerOut)
        *headerOut = h;
    return out;
}

// Expects 256 readable bytes at p. The magic, version and CRC are settled before other fields are
// interpreted.
std::optional<RecordingHeader> ParseRecordingHeader(const uint8_t* p)
{
    if (std::memcmp(p, kRecordingMagic, 8) != 0 || Get16(p + 8) != kFormatVersion ||
        Get16(p + 10) != kRecordingHeaderSize)
        return std::nullopt;
    RecordingHeader h;
    h.crc = Get32(p + kHeaderCrc);
    if (!base::ChecksumMatches(base::Crc32(p, kHeaderCrc), h.crc))
        return std::nullopt;
    if (!NameFitsSlot(p + kHeaderName))
        return std::nullopt;
    h.name = NameFromSlot(p + kHeaderName);
    h.kindLetter = char(p[kHeaderType + 1]);
    const auto type = TypeOfKindLetter(h.kindLetter);
    // The type is held three ways, as a type byte, a kind letter and the name's 17th character,
    // and all must agree: 'E' goes with type 1 and a name that has E at index 16.
    if (!type || *type != p[kHeaderType] || h.name.size() <= 16 || h.name[16] != h.kindLetter)
        return std::nullopt;
    h.type = *type;
    h.streamCount = p[kHeaderType + 2];
    h.startTime = Get32(p + kHeaderStart);
    h.durationMs = Get32(p + kHeaderStart + 4);
    if (Get32(p + kHeaderStart + 8) != kSectionCount)
        return std::nullopt;
    h.length = Get64(p + kHeaderLength);
    h.gsensorRate = Get32(p + kHeaderGsensorRate);
    if (h.length < kRecordingHeaderSize)
        return std::nullopt;
    for (int i = 0; i < kSectionCount; ++i) {
        const uint8_t* d = p + kHeaderDirectory + i * kDirectoryEntrySize;
        auto& s = h.sections[i];
        s.offset = Get64(d);
        s.length = Get64(d + 8);
        s.crc = Get32(d + 16);
        s.count = Get32(d + 20);
        // The offset is checked against the length first, so the subtraction cannot wrap, as
        // adding offset and length could. With a length of 1000 and an offset of 904, a section of
        // 100 bytes is refused because 96 remain.
        if (s.offset < kRecordingHeaderSize || s.offset > h.length ||
            s.length > h.length - s.offset)
            return std::nullopt;
    }
    const bool photo = h.type == kTypePhoto;
    if (photo ? h.streamCount != 0 : (h.streamCount < 1 || h.streamCount > kMaxStreams))
        return std::nullopt;
    return h;
}

// An empty answer means success. After a refusal, out still holds the streams accepted before the
// bad one, so go by the returned text and not by out.
std::string ParseStreams(const RecordingHeader& h, const std::vector<uint8_t>& bytes,
                         const std::vector<uint8_t>& extradata, std::vector<StreamInfo>& out)
{
    out.clear();
    const auto& sec = h.sections[kSectionStreams];
    if (sec.count != h.streamCount || bytes.size() != size_t(sec.count) * kStreamRecordSize)
        return "the stream records do not match the header's stream count";
    int videos = 0, audios = 0;
    for (uint32_t i = 0; i < sec.count; ++i) {
        const uint8_t* r = bytes.data() + i * kStreamRecordSize;
        StreamInfo s;
        // Any byte value may be cast to these enums; unknown kinds and codecs are turned away by
        // the comparisons further down.
        s.kind = StreamKind(r[0]);
        s.codec = Codec(r[1]);
        s.channel = r[2];
        s.audioChannels = r[3];
        s.width = Get16(r + 4);
        s.height = Get16(r + 6);
        s.timeBaseNum = Get32(r + 8);
        s.timeBaseDen = Get32(r + 12);
        s.sampleRate = Get32(r + 16);
        s.bitRate = Get32(r + 20);
        const uint32_t extraAt = Get32(r + 24), extraSize = Get32(r + 28);
        // Zeros must be refused before the reduction: the gcd of 0 and 0 is 0, and the divisions
        // below would divide by it.
        if (s.timeBaseNum == 0 || s.timeBaseDen == 0 || s.timeBaseNum > INT32_MAX ||
            s.timeBaseDen > INT32_MAX)
            return "a stream's time base is not a clock";
        const uint32_t g = std::gcd(s.timeBaseNum, s.timeBaseDen);
        s.timeBaseNum /= g;
        s.timeBaseDen /= g;
        // The product is formed in 64 bits because it can pass 32. Both ends are allowed: 1/1 and
        // 1/1000000000 pass, while 2/1 and 1/1000000001 do not.
        if (s.timeBaseNum > s.timeBaseDen ||
            uint64_t(s.timeBaseDen) > uint64_t(s.timeBaseNum) * kMaxTicksPerSecond)
            return "a stream's time base of " + std::to_string(s.timeBaseNum) + "/" +
                   std::to_string(s.timeBaseDen) +
                   " s ticks slower than once a second or faster than once a nanosecond";
        // A stream without set-up bytes passes with size 0, even when its offset equals the
        // section's size.
        if (extraSize > kMaxExtradataBytes || extraAt > extradata.size() ||
            extraSize > extradata.size() - extraAt)
            return "a stream's set-up bytes lie outside their section";
        s.extradata.assign(extradata.begin() + extraAt, extradata.begin() + extraAt + extraSize);
        if (s.kind == StreamKind::Video) {
            if (s.codec != Codec::H264 || s.channel > 1)
                return "a video stream is not H.264 of the front or rear camera";
            if (s.width == 0 || s.height == 0 || s.width > kMaxPictureSide ||
                s.height > kMaxPictureSide)
                return "a video's picture size of " + std::to_string(s.width) + " x " +
                       std::to_string(s.height) + " is outside 1 x 1 to " +
                       std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
            ++videos;
        } else if (s.kind == StreamKind::Audio) {
            if ((s.codec != Codec::Aac && s.codec != Codec::PcmS16le) || s.sampleRate == 0 ||
                s.sampleRate > 384000 || s.audioChannels == 0 || s.audioChannels > 8)
                return "the sound stream's codec, sample rate or channel count is not usable";
            ++audios;
        } else {
            return "a stream is neither video nor sound";
        }
        out.push_back(std::move(s));
    }
    // No streams at all also ends here, so a photo's header, whose stream count is 0, cannot pass
    // this parser.
    if (videos < 1 || videos > 2 || audios > 1)
        return "a video recording holds one or two videos and at most one sound";
    return {};
}

// Streams must be the list ParseStreams filled for the same header, since each packet's stream
// number is checked as an index into it. The packets' CRCs are handed out for comparison with the
// media, which is not at hand here.
std::string ParsePackets(const RecordingHeader& h, const std::vector<StreamInfo>& streams,
                         const std::vector<uint8_t>& table, std::vector<PacketInfo>& out)
{
    out.clear();
    const auto& sec = h.sections[kSectionPackets];
    const uint64_t mediaLength = h.sections[kSectionMedia].length;
    // The product is 64-bit so that a huge count cannot wrap to a small size. Once it matches, the
    // reserve below is bounded by a table already in memory.
    if (table.size() != uint64_t(sec.count) * kPacketRecordSize ||
        h.sections[kSectionMedia].count != sec.count)
        return "the packet table does not match its packet count";
    out.reserve(sec.count);
    for (uint32_t i = 0; i < sec.count; ++i) {
        const uint8_t* r = table.data() + size_t(i) * kPacketRecordSize;
        PacketInfo p;
        p.offset = Get64(r);
        p.pts = int64_t(Get64(r + 8));
        p.dts = int64_t(Get64(r + 16));
        p.size = Get32(r + 24);
        p.crc = Get32(r + 28);
        p.duration = Get32(r + 32);
        p.stream = r[36];
        p.flags = r[37];
        if (p.stream >= streams.size() || p.size == 0 || p.size > kMaxPacketBytes ||
            p.offset > mediaLength || p.size > mediaLength - p.offset)
            return "packet " + std::to_string(i) + " lies outside the media or its streams";
        // Decode times may be negative, as they are when reordered frames need decoding ahead of
        // the first display time; display times may not. The limits leave ample room to add a
        // duration to a time in 64 bits.
        if (p.pts < 0 || p.dts < -(int64_t(1) << 48) || p.pts > (int64_t(1) << 48) ||
            p.dts > (int64_t(1) << 48) || p.duration > (1u << 30))
            return "packet " + std::to_string(i) + "'s times are out of range";
        out.push_back(p);
    }
    return {};
}

std::string ParseGps(const RecordingHeader& h, const std::vector<uint8_t>& bytes,
                     std::vector<GpsRecord>& out)
{
    out.clear();
    const auto& sec = h.sections[kSectionGps];
    if (sec.count > uint32_t(kMaxGpsRecords) || bytes.size() != size_t(sec.count) * kGpsRecordSize)
        return "the GPS track does not match its record count";
    for (uint32_t i = 0; i < sec.count; ++i) {
        const uint8_t* r = bytes.data() + i * kGpsRecordSize;
        const uint32_t length = Get32(r + 4);
        // The text is taken by its stored length, not up to a zero, so the limit of 127 keeps the
        // read inside the 128-byte field.
        if (length == 0 || length > kMaxGpsText)
            return "a GPS record's sentence length is out of range";
        out.push_back({Get32(r), std::string(reinterpret_cast<const char*>(r + 8), length)});
    }
    return {};
}

// The count is limited before the size is compared; 10 samples, for example, need exactly 120
// bytes.
std::string ParseGsensor(const RecordingHeader& h, const std::vector<uint8_t>& bytes,
                         std::vector<GsensorSample>& out)
{
    out.clear();
    const auto& sec = h.sections[kSectionGsensor];
    if (sec.count > uint32_t(kMaxGsensorSamples) ||
        bytes.size() != size_t(sec.count) * kGsensorSampleSize)
        return "the G-sensor track does not match its sample count";
    for (uint32_t i = 0; i < sec.count; ++i) {
        const uint8_t* r = bytes.data() + i * kGsensorSampleSize;
        out.push_back({GetFloat(r), GetFloat(r + 4), GetFloat(r + 8)});
    }
    return {};
}

// Bytes 56 to 507 stay zero but are covered by the CRC, which is therefore written last.
std::array<uint8_t, kSuperblockSize> SerializeSuperblock(const Superblock& sb)
{
    std::array<uint8_t, kSuperblockSize> b{};
    std::memcpy(b.data(), kStoreMagic, 8);
    Put16(&b[8], kFormatVersion);
    Put16(&b[10], uint16_t(kSuperblockSize));
    Put32(&b[12], sb.flags);
    Put32(&b[16], sb.indexCapacity);
    Put32(&b[20], uint32_t(kIndexEntrySize));
    Put64(&b[24], sb.indexOffset);
    Put64(&b[32], sb.dataOffset);
    Put64(&b[40], sb.slotSize);
    Put64(&b[48], sb.created);
    Put32(&b[kSuperblockSize - 4], base::Crc32(b.data(), kSuperblockSize - 4));
    return b;
}

std::optional<Superblock> ParseSuperblock(const uint8_t* b)
{
    if (std::memcmp(b, kStoreMagic, 8) != 0 || Get16(b + 8) != kFormatVersion ||
        Get16(b + 10) != kSuperblockSize || Get32(b + 20) != kIndexEntrySize ||
        !base::ChecksumMatches(base::Crc32(b, kSuperblockSize - 4), Get32(b + kSuperblockSize - 4)))
        return std::nullopt;
    Superblock sb;
    sb.flags = Get32(b + 12);
    sb.indexCapacity = Get32(b + 16);
    sb.indexOffset = Get64(b + 24);
    sb.dataOffset = Get64(b + 32);
    sb.slotSize = Get64(b + 40);
    sb.created = Get64(b + 48);
    // The flag and the slot size must agree: a slotted store has a size above 0, an unpadded one
    // has 0. Any flag bit other than this one is refused.
    const bool slotted = sb.flags & kStoreSlotted;
    if (sb.indexCapacity == 0 || sb.indexCapacity > kMaxIndexCapacity ||
        sb.indexOffset < kSuperblockSize ||
        sb.dataOffset < sb.indexOffset + uint64_t(sb.indexCapacity) * kIndexEntrySize ||
        sb.dataOffset > (1ull << 48) || (sb.flags & ~kStoreSlotted) != 0 ||
        slotted != (sb.slotSize != 0) || sb.slotSize > (1ull << 40))
        return std::nullopt;
    return sb;
}

// The magic makes a written entry differ from an all-zero one, which ParseIndexEntry reads as
// Free. Sequence 0 must not be written, as it reads back as Damaged.
std::array<uint8_t, kIndexEntrySize> SerializeIndexEntry(const IndexEntry& e)
{
    std::array<uint8_t, kIndexEntrySize> b{};
    std::memcpy(b.data(), kEntryMagic, 4);
    Put16(&b[4], kFormatVersion);
    b[6] = e.type;
    b[7] = uint8_t(e.kindLetter);
    Put64(&b[8], e.sequence);
    std::memcpy(&b[16], e.name.data(), std::min(e.name.size(), kMaxNameLength));
    Put32(&b[56], e.startTime);
    Put32(&b[60], e.durationMs);
    Put64(&b[64], e.offset);
    Put64(&b[72], e.length);
    Put32(&b[80], e.flags);
    Put32(&b[84], e.value);
    Put32(&b[88], e.headerCrc);
    Put32(&b[kIndexEntrySize - 4], base::Crc32(b.data(), kIndexEntrySize - 4));
    return b;
}

// Fills e only on the way to Valid: Free leaves it untouched, but Damaged may come after the
// fields were overwritten, so use e only when the answer is Valid.
EntryState ParseIndexEntry(const uint8_t* b, IndexEntry& e)
{
    // Free means that all 128 bytes are zero, so releasing an entry takes clearing the whole of
    // it; a single leftover byte makes it Damaged.
    bool zero = true;
    for (size_t i = 0; i < kIndexEntrySize && zero; ++i)
        zero = b[i] == 0;
    if (zero)
        return EntryState::Free;
    if (std::memcmp(b, kEntryMagic, 4) != 0 || Get16(b + 4) != kFormatVersion ||
        !base::ChecksumMatches(base::Crc32(b, kIndexEntrySize - 4),
                               Get32(b + kIndexEntrySize - 4)) ||
        !NameFitsSlot(b + 16))
        return EntryState::Damaged;
    e.type = RecordingType(b[6]);
    e.kindLetter = char(b[7]);
    e.sequence = Get64(b + 8);
    e.name = NameFromSlot(b + 16);
    e.startTime = Get32(b + 56);
    e.durationMs = Get32(b + 60);
    e.offset = Get64(b + 64);
    e.length = Get64(b + 72);
    e.flags = Get32(b + 80);
    e.value = Get32(b + 84);
    e.headerCrc = Get32(b + 88);
    const auto type = TypeOfKindLetter(e.kindLetter);
    if (e.sequence == 0 || !type || *type != e.type || e.name.size() <= 16 ||
        e.name[16] != e.kindLetter || e.length < kRecordingHeaderSize)
        return EntryState::Damaged;
    return EntryState::Valid;
}

} // namespace tovra::kuv
