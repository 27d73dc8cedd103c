// The card and container format: the store file's superblock and index, and the
// recording container (a header with a section directory, then the sections). Every
// structure carries its own CRC-32 so that damage is found entry by entry. All numbers are
// little-endian. kuv/FORMAT.md describes the bytes; this file is its code.
#pragma once

#include "base/cameraclock.h"
#include "base/gpssentence.h"
#include "base/plainname.h"
#include "kuv/KUVLib.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovra::kuv
{

inline constexpr char kStoreFileName[] = KUV_STORE_FILE;
inline constexpr char kMenuFileName[] = "menu.cfg";
inline constexpr char kContainerExtension[] = ".kuv";

inline constexpr uint16_t kFormatVersion = 1;
inline constexpr size_t kSuperblockSize = 512;
inline constexpr size_t kIndexEntrySize = 128;
inline constexpr size_t kRecordingHeaderSize = 256;
inline constexpr size_t kStreamRecordSize = 32;
inline constexpr size_t kPacketRecordSize = 40;
inline constexpr size_t kGpsRecordSize = 136;
inline constexpr size_t kGsensorSampleSize = 12;
inline constexpr size_t kNameSlotSize = 40;
inline constexpr size_t kMaxNameLength = kNameSlotSize - 1;
inline constexpr size_t kMenuCfgSize = 512;
inline constexpr size_t kFirmwareOffset = 100;
inline constexpr size_t kFirmwareSize = 20;
inline constexpr size_t kModelSize = 32;

inline constexpr int kMaxStreams = 4;
inline constexpr int kMaxGpsRecords = 70;
inline constexpr size_t kMaxGpsText = 127;
inline constexpr int kMaxGsensorSamples = 1365;
inline constexpr uint32_t kMaxPhotoBytes = 1048576;
inline constexpr uint32_t kMaxPacketBytes = 32u << 20;
inline constexpr uint32_t kMaxExtradataBytes = 1u << 16;
// Bounds on what a reader allocates for a section, whatever a damaged directory says.
inline constexpr uint64_t kMaxPacketTableBytes = 64ull << 20;
inline constexpr uint64_t kMaxPhotoSectionBytes = 16ull << 20;
// The largest picture a stream record may give, in either direction: far beyond what a
// camera records, and small enough that a decoder and a window can hold the picture.
inline constexpr uint32_t kMaxPictureSide = 8192;
// A stream's clock ticks at most once a second and at least once a nanosecond.
inline constexpr uint32_t kMaxTicksPerSecond = 1000000000;
// Bounds on the store's geometry.
inline constexpr uint32_t kMaxIndexCapacity = 65536;

// The four recording types of the catalogue calls.
enum RecordingType : uint8_t {
    kTypeContinuous = 0,
    kTypeEvent = 1,
    kTypeParking = 2,
    kTypePhoto = 3,
};

// The type a kind letter files a recording under: N, R, I continuous; E event; P, M
// parking; J photo. Any other letter has no type.
std::optional<RecordingType> TypeOfKindLetter(char letter);

using base::IsPlainName;
static_assert(base::kMaxPlainNameLength == kMaxNameLength, "a plain name fills a name slot");

using base::StartTimeOfName;

enum class StreamKind : uint8_t {
    Video = 1,
    Audio = 2,
};
enum class Codec : uint8_t {
    H264 = 1,
    Aac = 2,
    PcmS16le = 3,
};

struct StreamInfo {
    StreamKind kind = StreamKind::Video;
    Codec codec = Codec::H264;
    uint8_t channel = 0; // video: 0 front, 1 rear; audio: 0
    uint8_t audioChannels = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t timeBaseNum = 1;
    uint32_t timeBaseDen = 1;
    uint32_t sampleRate = 0;
    uint32_t bitRate = 0;
    std::vector<uint8_t> extradata;
};

enum PacketFlags : uint8_t {
    kPacketKey = 1,
};

struct PacketInfo {
    uint64_t offset = 0; // within the media section
    int64_t pts = 0;
    int64_t dts = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    uint32_t duration = 0;
    uint8_t stream = 0;
    uint8_t flags = 0;
};

using GpsRecord = base::GpsSentence;

struct GsensorSample {
    float x = 0, y = 0, z = 0;
};

// A whole recording in memory, as a writer composes it.
struct Recording {
    std::string name;
    RecordingType type = kTypeContinuous;
    uint32_t startTime = 0;
    uint32_t durationMs = 0;
    std::vector<StreamInfo> streams;
    std::vector<PacketInfo> packets; // decode order, interleaved; offsets into media
    std::vector<uint8_t> media;
    std::vector<GpsRecord> gps;
    uint32_t gsensorRate = 0; // samples per second
    std::vector<GsensorSample> gsensor;
    std::vector<uint8_t> photo;
};

enum Section : int {
    kSectionStreams = 0,
    kSectionExtradata,
    kSectionPackets,
    kSectionMedia,
    kSectionGps,
    kSectionGsensor,
    kSectionPhoto,
    kSectionCount
};

struct SectionEntry {
    uint64_t offset = 0; // from the start of the recording
    uint64_t length = 0;
    uint32_t crc = 0; // of the section's bytes; 0 for the media section (packets carry their own)
    uint32_t count = 0;
};

struct RecordingHeader {
    std::string name;
    RecordingType type = kTypeContinuous;
    char kindLetter = 0;
    uint8_t streamCount = 0;
    uint32_t startTime = 0;
    uint32_t durationMs = 0;
    std::array<SectionEntry, kSectionCount> sections{};
    uint64_t length = 0; // whole recording in bytes
    uint32_t gsensorRate = 0;
    uint32_t crc = 0;
};

// Builds the recording's bytes. Sets every packet's CRC and the header's CRC.
std::vector<uint8_t> SerializeRecording(Recording& recording, RecordingHeader* header = nullptr);
// Reads and checks a header of kRecordingHeaderSize bytes: magic, version, CRC, name,
// type, and that every section lies inside the recording's length.
std::optional<RecordingHeader> ParseRecordingHeader(const uint8_t* bytes);

// Parse the small sections; each checks its length, count and every value it reads, and
// answers empty when they pass, else why not. A stream's time base is handed out reduced
// (30000/900000 as 1/30): the same clock in the smallest numbers.
std::string ParseStreams(const RecordingHeader& header, const std::vector<uint8_t>& streams,
                         const std::vector<uint8_t>& extradata, std::vector<StreamInfo>& out);
std::string ParsePackets(const RecordingHeader& header, const std::vector<StreamInfo>& streams,
                         const std::vector<uint8_t>& table, std::vector<PacketInfo>& out);
std::string ParseGps(const RecordingHeader& header, const std::vector<uint8_t>& bytes,
                     std::vector<GpsRecord>& out);
std::string ParseGsensor(const RecordingHeader& header, const std::vector<uint8_t>& bytes,
                         std::vector<GsensorSample>& out);

// Value written beside a name in the lists (second value): bits 0-1 the number of video
// channels, bit 2 sound, bit 3 GPS track, bit 4 G-sensor track.
enum EntryFlags : uint32_t {
    kEntryChannelMask = 3,
    kEntryAudio = 4,
    kEntryGps = 8,
    kEntryGsensor = 16,
};
uint32_t EntryFlagsOf(const Recording& recording);

struct Superblock {
    uint32_t flags = 0; // kStoreSlotted
    uint32_t indexCapacity = 0;
    uint64_t indexOffset = kSuperblockSize;
    uint64_t dataOffset = 0;
    uint64_t slotSize = 0; // 0: an unpadded store
    uint64_t created = 0;
};
inline constexpr uint32_t kStoreSlotted = 1;

std::array<uint8_t, kSuperblockSize> SerializeSuperblock(const Superblock& sb);
// Checks magic, version, CRC and the geometry's sanity.
std::optional<Superblock> ParseSuperblock(const uint8_t* bytes);

struct IndexEntry {
    uint64_t sequence = 0; // write order; 0 marks a free entry
    std::string name;
    RecordingType type = kTypeContinuous;
    char kindLetter = 0;
    uint32_t startTime = 0;
    uint32_t durationMs = 0;
    uint64_t offset = 0; // of the recording in the store file
    uint64_t length = 0;
    uint32_t flags = 0;     // EntryFlags
    uint32_t value = 0;     // first list value: length in ms, or a photo's byte count
    uint32_t headerCrc = 0; // the recording header's CRC: ties the entry to its slot's content
};

std::array<uint8_t, kIndexEntrySize> SerializeIndexEntry(const IndexEntry& entry);
enum class EntryState {
    Free,
    Valid,
    Damaged
};
EntryState ParseIndexEntry(const uint8_t* bytes, IndexEntry& out);

} // namespace tovra::kuv
