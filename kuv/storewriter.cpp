/*
 * Creates, fills and empties a card's store: one file with a superblock, an index of fixed-size
 * entries and a data area behind them. Adding and emptying lock the file for the whole call and
 * read its head afresh, so nothing is remembered between calls. A slotted store gives each index
 * entry a fixed place for its data and overwrites the oldest recording when full; an unpadded one
 * appends and refuses once its index is full. The calls that change files return an error text,
 * empty on success. The card's settings file is written here too, without the store's lock.
 */
#include "kuv/storewriter.h"

#include "base/crc32.h"
#include "kuv/bytes.h"
#include "kuv/card.h"
#include "kuv/fileio.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra::kuv
{
namespace
{

constexpr uint64_t kSlotAlignment = 1u << 20;
constexpr uint64_t kUnpaddedAlignment = 4096;

uint64_t AlignUp(uint64_t v, uint64_t a)
{
    // Rounds up to a multiple of a, which must not be 0: with 4096, 5000 becomes 8192 and 4096
    // stays.
    return (v + a - 1) / a * a;
}

std::string Errno(const std::string& what)
{
    // Reads errno as the last failed call left it, so nothing that may change it can come in
    // between.
    return what + ": " + std::strerror(errno);
}

// What a failed read of the store's head means to the writer.
std::string HeadError(StoreHeadRead read)
{
    // An empty text means the head can be used. A store that ends early and one that cannot be
    // read give the same message.
    switch (read) {
    case StoreHeadRead::Ok:
        return {};
    case StoreHeadRead::Damaged:
        return "the store's superblock is damaged";
    case StoreHeadRead::CutShort:
    case StoreHeadRead::Unreadable:
        break;
    }
    return "the store is cut short";
}

// The store file, opened for writing and locked against a second writer.
class LockedStore
{
public:
    explicit LockedStore(const std::string& folder, int flags = O_RDWR)
    {
        // Only a regular file is a store: a FIFO or a device under its name is refused
        // without waiting on it.
        m_fd = OpenRegularFile(WithSlash(folder) + kStoreFileName, flags);
        // Waits until any other holder lets go. The lock is advisory, so it holds back only those
        // who also ask for it, and closing the descriptor releases it.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            // A failed lock looks like a failed open, so callers have one value to test.
            m_fd = -1;
        }
    }
    ~LockedStore()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

std::string CreateStore(const std::string& folder, const Superblock& sb, uint64_t reserve)
{
    ::mkdir(folder.c_str(), 0755);
    // O_EXCL makes this fail when a store is already there, so recordings are never overwritten by
    // creating one. The result of mkdir can be ignored: the folder may exist, and if it could not
    // be made, this open fails.
    LockedStore store(folder, O_RDWR | O_CREAT | O_EXCL);
    if (store.fd() < 0)
        return Errno("cannot create the store in " + folder);
    const auto bytes = SerializeSuperblock(sb);
    std::vector<uint8_t> index(size_t(sb.indexCapacity) * kIndexEntrySize, 0);
    if (reserve > 0) {
        // Returns its error instead of setting errno, which is why Errno is not used below. The
        // file is removed on failure, or O_EXCL would refuse the next attempt.
        const int err = ::posix_fallocate(store.fd(), 0, off_t(reserve));
        if (err != 0) {
            ::unlink((WithSlash(folder) + kStoreFileName).c_str());
            return std::string("cannot reserve the slots: ") + std::strerror(err);
        }
    }
    // The superblock is written last, so a run that stops between these writes leaves a file
    // without one. The size is set to at least the start of the data area, which matters when
    // nothing was reserved.
    if (!PwriteAll(store.fd(), index.data(), index.size(), sb.indexOffset) ||
        ::ftruncate(store.fd(), off_t(std::max<uint64_t>(reserve, sb.dataOffset))) != 0 ||
        !PwriteAll(store.fd(), bytes.data(), bytes.size(), 0) || ::fsync(store.fd()) != 0)
        return Errno("cannot write the store");
    return {};
}

} // namespace

std::string WithSlash(const std::string& folder)
{
    // A folder that already ends in a slash is kept, so it does no harm to apply this twice.
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string CreateUnpaddedStore(const std::string& folder, uint32_t capacity,
                                std::optional<uint64_t> created)
{
    if (capacity == 0 || capacity > kMaxIndexCapacity)
        return "the index holds 1 to 65536 entries";
    Superblock sb;
    sb.indexCapacity = capacity;
    // The data area starts behind room for the full index, which therefore can never grow into it.
    sb.dataOffset =
        AlignUp(sb.indexOffset + uint64_t(capacity) * kIndexEntrySize, kUnpaddedAlignment);
    sb.created = created.value_or(uint64_t(std::time(nullptr)));
    return CreateStore(folder, sb, 0);
}

std::string CreateSlottedStore(const std::string& folder, uint32_t slots, uint64_t slotSize)
{
    if (slots == 0 || slots > kMaxIndexCapacity)
        return "a store holds 1 to 65536 slots";
    // Checked before rounding, so AlignUp cannot overflow.
    if (slotSize < kSlotAlignment || slotSize > (1ull << 40))
        return "a slot holds 1 MiB to 1 TiB";
    Superblock sb;
    sb.flags = kStoreSlotted;
    sb.indexCapacity = slots;
    // A slot of 1.5 MiB becomes 2 MiB, so each slot starts on a whole MiB.
    sb.slotSize = AlignUp(slotSize, kSlotAlignment);
    sb.dataOffset = AlignUp(sb.indexOffset + uint64_t(slots) * kIndexEntrySize, kSlotAlignment);
    sb.created = uint64_t(std::time(nullptr));
    // Reserves all slots at once: 10 slots of 2 MiB take 20 MiB behind the data offset. A disk
    // that is too small shows up here and not in the middle of recording.
    return CreateStore(folder, sb, sb.dataOffset + uint64_t(slots) * sb.slotSize);
}

std::string AddRecording(const std::string& folder, Recording& recording, std::string* replaced)
{
    // The name must be longer than 16 characters because its character 16 becomes the kind letter:
    // the N in "20161231_153000_N.avi".
    if (!IsPlainName(recording.name.c_str()) || recording.name.size() <= 16)
        return "not a recording name: " + recording.name;
    LockedStore store(folder);
    if (store.fd() < 0)
        return Errno("cannot open the store of " + folder);
    StoreHead head;
    if (auto error = HeadError(ReadStoreHead(store.fd(), head)); !error.empty())
        return error;
    // With part of the index unread, there is no telling which entries are in use, so nothing is
    // written.
    if (head.indexBytesRead < head.index.size())
        return "the store's index is cut short";
    const Superblock* sb = &head.superblock;
    const std::vector<uint8_t>& index = head.index;

    RecordingHeader header;
    const std::vector<uint8_t> blob = SerializeRecording(recording, &header);
    const bool slotted = sb->flags & kStoreSlotted;
    if (slotted && blob.size() > sb->slotSize)
        return "the recording (" + std::to_string(blob.size()) + " bytes) is larger than a slot";

    // Pick the entry: a free one, else in a slotted store the oldest; in an unpadded store
    // the data goes after everything stored so far.
    uint64_t sequence = 0, dataEnd = sb->dataOffset, oldest = UINT64_MAX;
    int free = -1, oldestAt = -1;
    std::string oldestName;
    for (uint32_t i = 0; i < sb->indexCapacity; ++i) {
        IndexEntry e;
        const EntryState state = ParseIndexEntry(index.data() + size_t(i) * kIndexEntrySize, e);
        if (state != EntryState::Valid) {
            // A damaged entry is reused like a free one; in an unpadded store its data
            // stays where it is, since new data always goes after the file's end.
            if (free < 0)
                free = int(i);
            continue;
        }
        sequence = std::max(sequence, e.sequence);
        dataEnd = std::max(dataEnd, e.offset + e.length);
        // Oldest goes by sequence, the order of writing, and not by start time, so a clock set
        // back does not change which recording is replaced.
        if (e.sequence < oldest) {
            oldest = e.sequence;
            oldestAt = int(i);
            oldestName = e.name;
        }
    }
    int at = free;
    if (at < 0 && slotted)
        at = oldestAt;
    // With sequences 7, 5 and 6 in three full slots, the second is replaced and the new entry gets
    // 8.
    const bool replacing = at >= 0 && at == oldestAt && free < 0;
    if (at < 0)
        return "the store's index is full";

    IndexEntry entry;
    entry.sequence = sequence + 1;
    entry.name = recording.name;
    entry.type = recording.type;
    entry.kindLetter = recording.name[16];
    entry.startTime = recording.startTime;
    entry.durationMs = recording.durationMs;
    entry.length = blob.size();
    entry.flags = EntryFlagsOf(recording);
    entry.value =
        recording.type == kTypePhoto ? uint32_t(recording.photo.size()) : recording.durationMs;
    entry.headerCrc = header.crc;
    if (slotted) {
        // Entry number and slot number are the same: entry 2 with slots of 2 MiB lies 4 MiB into
        // the data area.
        entry.offset = sb->dataOffset + uint64_t(at) * sb->slotSize;
    } else {
        struct stat st {
        };
        if (::fstat(store.fd(), &st) != 0)
            return Errno("cannot read the store's size");
        // The file's size counts too, since it may hold data no valid entry points to. Rounding up
        // to 512, such as 10000 to 10240, starts the recording on a sector of KUV_Read.
        entry.offset = AlignUp(std::max<uint64_t>(dataEnd, uint64_t(st.st_size)), 512);
    }

    const uint64_t entryAt = sb->indexOffset + uint64_t(at) * kIndexEntrySize;
    const uint8_t cleared[kIndexEntrySize] = {};
    const auto entryBytes = SerializeIndexEntry(entry);
    // The order protects the index. The old entry is cleared and on disk before its data is
    // overwritten, and the new entry follows only when the new data is on disk. Stopping anywhere
    // in between loses at most the replaced recording and never leaves an entry pointing to
    // half-written data. Without the syncs the disk could reorder the writes.
    if (!PwriteAll(store.fd(), cleared, sizeof cleared, entryAt) || ::fdatasync(store.fd()) != 0 ||
        !PwriteAll(store.fd(), blob.data(), blob.size(), entry.offset) ||
        ::fdatasync(store.fd()) != 0 ||
        !PwriteAll(store.fd(), entryBytes.data(), entryBytes.size(), entryAt) ||
        ::fsync(store.fd()) != 0)
        return Errno("cannot write the recording");
    // Set only on success, and emptied when a free entry was used, so an old name in the caller's
    // string does not remain.
    if (replaced)
        *replaced = replacing ? oldestName : std::string();
    return {};
}

std::string EmptyStore(const std::string& folder)
{
    LockedStore store(folder);
    if (store.fd() < 0)
        return Errno("cannot open the store of " + folder);
    StoreHead head;
    // The superblock tells where the index lies, so a damaged one stops the call before anything
    // is cleared.
    if (auto error = HeadError(ReadStoreHead(store.fd(), head, false)); !error.empty())
        return error;
    const Superblock* sb = &head.superblock;
    std::vector<uint8_t> index(size_t(sb->indexCapacity) * kIndexEntrySize, 0);
    // Cleared before the file is shortened, so no entry points past the end if the call stops in
    // between. The superblock stays as it is, and the next recording starts again at sequence 1.
    if (!PwriteAll(store.fd(), index.data(), index.size(), sb->indexOffset))
        return Errno("cannot clear the index");
    // An unpadded store gives its space back; a slotted one keeps its reservation.
    if (!(sb->flags & kStoreSlotted) && ::ftruncate(store.fd(), off_t(sb->dataOffset)) != 0)
        return Errno("cannot shrink the store");
    if (::fsync(store.fd()) != 0)
        return Errno("cannot write the store");
    return {};
}

std::string WriteMenuCfg(const std::string& folder, const std::string& model,
                         const std::string& firmware)
{
    uint8_t cfg[kMenuCfgSize] = {};
    // Longer texts are cut to their field and shorter ones are followed by zeros. A model that
    // fills its field has no closing zero, which KUV_Get_Device_Name allows for.
    std::memcpy(cfg, model.data(), std::min(model.size(), kModelSize));
    std::memcpy(cfg + kFirmwareOffset, firmware.data(), std::min(firmware.size(), kFirmwareSize));
    // The last four bytes hold the checksum of everything before them, so both texts must already
    // be in place.
    Put32(cfg + kMenuCfgSize - 4, base::Crc32(cfg, kMenuCfgSize - 4));
    const std::string path = WithSlash(folder) + kMenuFileName;
    if (!WriteFileAtomically(path, cfg, sizeof cfg))
        return Errno("cannot write " + path);
    return {};
}

} // namespace tovra::kuv
