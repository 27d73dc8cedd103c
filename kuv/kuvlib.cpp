// The library's C entry points for a card and its copies, over the card reader (card.h),
// the store writer (storewriter.h) and the copy writers (avimux.h). The calls that read one
// recording packet by packet are in kuvlib_recording.cpp.
#include "kuv/KUVLib.h"
#include "kuv/kuvhandle.h"

#include "base/version.h"

#include "base/disks.h"
#include "kuv/avimux.h"
#include "kuv/card.h"
#include "kuv/fileio.h"
#include "kuv/numbertext.h"
#include "kuv/storewriter.h"
#include "kuv/telemetry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tovra::kuv;
using namespace tovra::kuv::entry;

namespace
{

// The build's version in the library file itself, for whoever asks which one a program
// folder holds (strings, a package check).
[[gnu::used]] const char kLibraryVersion[] = "KUVLib " TOVRA_VERSION;

// The unit of KUV_Read and KUV_Write: sector 3 starts at byte 1536 of the card's file.
constexpr uint32_t kSectorSize = 512;
// The limit in both directions: KUV_Set_Config_Data refuses more, ReadMenuCfg reads no further.
constexpr uint32_t kMaxConfigSize = 4096;

// The name without its last extension: "20161231_153000_N.avi" gives "20161231_153000_N".
std::string Stem(const std::string& name)
{
    // Callers pass the bare name and put the folder in front afterwards, so a dot in a folder's
    // name is never taken for the extension. A name whose only dot comes first is kept whole, or
    // its stem would be empty.
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// Reads up to size bytes of the card's "menu.cfg"; the count read, or -1 (also when the
// name holds something other than a regular file).
int ReadMenuCfg(const Snapshot& s, uint8_t* data, uint32_t size)
{
    // Without a root folder the path would be the bare file name, looked up in the process's
    // working directory.
    if (!s.card || s.card->Root().empty())
        return -1;
    const FileDescriptor fd(OpenRegularFile(s.card->Root() + kMenuFileName, O_RDONLY));
    if (!fd.Valid())
        return -1;
    size = std::min(size, kMaxConfigSize);
    uint32_t got = 0;
    // One read may bring fewer bytes than asked, so it repeats until size is reached or the file
    // ends. An interrupted read is tried again; any other error ends the loop and the bytes got so
    // far count, so a failure on the first read gives 0, not -1.
    while (got < size) {
        const ssize_t n = ::read(fd.Get(), data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint32_t(n);
    }
    return int(got);
}

} // namespace

extern "C" {

KUV_HANDLE KUV_Create(void)
{
    // With nothrow, a failed allocation comes back as a null handle instead of an exception
    // passing into C code.
    return new (std::nothrow) Handle();
}

// Takes no lock and waits for no other call, so the caller must have ended its other calls on the
// handle first.
void KUV_Delete(KUV_HANDLE h)
{
    Handle* handle = AsHandle(h);
    if (!handle)
        return;
    handle->magic = 0;
    delete handle;
}

int KUV_Open(KUV_HANDLE h, const char* path)
{
    return Guarded(h, [&](Handle* handle) {
        if (!path || !*path)
            return 0;
        auto card = Card::Open(path);
        if (!card)
            return 0;
        // Reached only once the new card is open: a path that fails leaves the handle with the
        // card it had.
        SetCard(handle, std::move(card), path);
        return 1;
    });
}

// Gives one handle the card another already holds, without opening the path again. A source
// without a card gives 0 and leaves the receiving handle as it was.
int KUV_Share_Card(KUV_HANDLE to, KUV_HANDLE from)
{
    Handle* source = AsHandle(from);
    if (!source)
        return 0;
    return Guarded(to, [&](Handle* handle) {
        const Snapshot s = Take(source);
        if (s.card)
            SetCard(handle, s.card, s.cardPath);
        return s.card ? 1 : 0;
    });
}

int KUV_Close(KUV_HANDLE h)
{
    return Guarded(h, [&](Handle* handle) {
        // Looked up before the card is dropped, since the answer tells whether there was one to
        // close.
        const bool had = Take(handle).card != nullptr;
        SetCard(handle, nullptr, "");
        return had ? 1 : 0;
    });
}

int KUV_Set_Device(KUV_HANDLE h, uint8_t* device)
{
    return Guarded(h, [&](Handle* handle) {
        if (!device)
            return 0;
        // The character '0' (byte value 48) means no device: it drops the card and succeeds. A
        // byte value of 0 is refused further down and leaves the current card in place.
        if (*device == '0') {
            SetCard(handle, nullptr, "");
            return 1;
        }
        const int disk = *device;
        if (disk == 0)
            return 0;
        // A disk may carry several file systems; the card is the first that holds a store.
        for (const std::string& root :
             tovra::base::RootsOfDisk(disk, tovra::base::SystemTables::FromEnvironment())) {
            auto card = Card::Open(root);
            // A root that opens as a container file is passed over and the search goes on. When no
            // root fits, the handle keeps its earlier card.
            if (card && !card->IsContainerFile()) {
                SetCard(handle, std::move(card), root);
                return 1;
            }
        }
        return 0;
    });
}

int KUV_Check_Kuv_Device(KUV_HANDLE h)
{
    return Guarded(h, [&](Handle* handle) { return Take(handle).card ? 1 : 0; });
}

// Both results are optional. The damaged count comes from the card as it was opened, while present
// comes from trying to open its file now, so a card that was pulled out still answers 1 but with
// present at 0.
int KUV_Get_Card_Condition(KUV_HANDLE h, uint32_t* damaged, uint8_t* present)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card)
            return 0;
        if (damaged)
            *damaged = uint32_t(s.card->DamagedCount());
        if (present)
            *present = s.card->OpenFile().Valid() ? 1 : 0;
        return 1;
    });
}

int KUV_Check_Version(KUV_HANDLE h)
{
    // The library's own format number, the same for whatever card is set; 0 means there is none.
    return Guarded(h, [&](Handle* handle) { return Take(handle).card ? int(kFormatVersion) : 0; });
}

int KUV_Get_File_Flag(KUV_HANDLE h, uint8_t* loop, uint8_t* full, uint8_t* damaged, void* info)
{
    return Guarded(h, [&](Handle* handle) {
        // The catalogue is read fresh from here on: the card may have changed since it
        // was chosen.
        Snapshot s = Take(handle);
        // The path is what the card is opened from again, so without one there is nothing to
        // refresh.
        if (s.cardPath.empty())
            return 0;
        auto card = Card::Open(s.cardPath);
        // Replaces the handle's card for the calls that follow too. If the card no longer opens,
        // card and path are both dropped, and the caller has to choose a card again.
        SetCard(handle, card, card ? s.cardPath : "");
        if (!card)
            return 0;
        const bool slotted = !card->IsContainerFile() && (card->Store().flags & kStoreSlotted);
        // A container file has no index of its own to ask, so it counts as a store with one place.
        const uint32_t slots = card->IsContainerFile() ? 1 : card->Store().indexCapacity;
        // Damaged entries take up room here: with a capacity of 10, 8 listed and 2 damaged entries
        // report full, although AddRecording would reuse a damaged one.
        const size_t used = card->Entries().size() + size_t(card->DamagedCount());
        if (loop)
            *loop = slotted ? 1 : 0;
        if (full)
            *full = used >= slots ? 1 : 0;
        if (damaged)
            *damaged = card->DamagedCount() > 0 ? 1 : 0;
        // The caller's pointer has no type: four bytes are copied in the machine's byte order,
        // whatever its alignment.
        if (info)
            std::memcpy(info, &slots, sizeof slots);
        return 1;
    });
}

int KUV_Get_File_Cnt(KUV_HANDLE h, uint8_t type)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card)
            return 0;
        return int(std::count_if(s.card->Entries().begin(), s.card->Entries().end(),
                                 [&](const CardEntry& e) { return e.entry.type == type; }));
    });
}

// The caller provides count * KUV_NAME_SLOT bytes for names and count elements for each value
// array it passes. The result is how many were filled in; a list cut off at count looks the same
// as one that just fits, so ask KUV_Get_File_Cnt first.
int KUV_Get_File_List(KUV_HANDLE h, uint8_t type, int count, char* names, int32_t* values1,
                      int32_t* values2)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card || !names || count <= 0)
            return 0;
        int written = 0;
        for (const auto& e : s.card->Entries()) {
            if (written >= count)
                break;
            if (e.entry.type != type)
                continue;
            char* slot = names + size_t(written) * KUV_NAME_SLOT;
            // Clears what the caller's buffer held, so that no old bytes follow a shorter name.
            std::memset(slot, 0, KUV_NAME_SLOT);
            std::memcpy(slot, e.entry.name.data(), std::min(e.entry.name.size(), kMaxNameLength));
            // For entries AddRecording wrote, this is the photo's size in bytes for a photo and
            // the duration in milliseconds for anything else.
            if (values1)
                values1[written] = int32_t(e.entry.value);
            if (values2)
                values2[written] = int32_t(e.entry.flags);
            ++written;
        }
        return written;
    });
}

int KUV_Find_Start_Stop(KUV_HANDLE h, uint8_t type, uint32_t* first, uint32_t* last)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card || !first || !last)
            return 0;
        bool any = false;
        // Starting at the opposite extremes lets the first match set both. Starts of 160, 100 and
        // 220 give 100 and 220: last is the latest start, not the time that recording ends.
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const auto& e : s.card->Entries()) {
            if (e.entry.type != type)
                continue;
            any = true;
            lo = std::min(lo, e.entry.startTime);
            hi = std::max(hi, e.entry.startTime);
        }
        // With no recording of the type, the outputs stay untouched instead of receiving the
        // starting extremes.
        if (!any)
            return 0;
        *first = lo;
        *last = hi;
        return 1;
    });
}

int KUV_Get_File_Frame_Cnt(KUV_HANDLE h, const char* name)
{
    return Guarded(h, [&](Handle* handle) {
        RecordingReader reader;
        if (!OpenRecording(Take(handle), name, reader))
            return 0;
        // Stays -1 when there is no video stream on channel 0; each packet of the stream found
        // counts as one frame.
        int frontStream = -1;
        for (size_t i = 0; i < reader.Streams().size(); ++i)
            if (reader.Streams()[i].kind == StreamKind::Video && reader.Streams()[i].channel == 0)
                frontStream = int(i);
        return int(std::count_if(reader.Packets().begin(), reader.Packets().end(),
                                 [&](const PacketInfo& p) { return p.stream == frontStream; }));
    });
}

int KUV_Get_File_Index_Info(KUV_HANDLE h, const char* name, uint32_t* startTime,
                            uint32_t* durationMs)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!IsPlainName(name) || !s.card || !startTime || !durationMs)
            return 0;
        // Answered from the card's index alone; unlike KUV_Get_File_Frame_Cnt, the recording
        // itself is not opened.
        const CardEntry* e = s.card->Find(name);
        if (!e)
            return 0;
        *startTime = e->entry.startTime;
        *durationMs = e->entry.durationMs;
        return 1;
    });
}

int KUV_Read(KUV_HANDLE h, uint32_t sector, uint32_t count, uint8_t* buffer)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        // At most 65536 sectors, 32 MiB, in one call.
        if (!s.card || !buffer || count == 0 || count > 65536)
            return 0;
        // Widened before multiplying: sector 8388608 starts at 4 GiB, which would wrap to 0 in 32
        // bits.
        const uint64_t at = uint64_t(sector) * kSectorSize;
        if (at >= s.card->FileSize())
            return 0;
        // A read past the end is shortened to the whole sectors left. In a file of 1300 bytes, 4
        // sectors from sector 1 give 1, and sector 2, with only 276 bytes left, gives 0. The check
        // above keeps the subtraction from wrapping.
        const uint32_t sectors =
            uint32_t(std::min<uint64_t>(count, (s.card->FileSize() - at) / kSectorSize));
        const FileDescriptor fd = s.card->OpenFile();
        if (sectors == 0 || !s.card->ReadAt(fd.Get(), at, buffer, size_t(sectors) * kSectorSize))
            return 0;
        return int(sectors);
    });
}

int KUV_Write(KUV_HANDLE h, uint32_t sector, uint32_t count, const uint8_t* buffer)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card || s.card->IsContainerFile() || !buffer || count == 0 || count > 65536)
            return 0;
        // Raw writes stay inside the store as it is: they never grow it.
        const uint64_t at = uint64_t(sector) * kSectorSize;
        const uint64_t n = uint64_t(count) * kSectorSize;
        // Unlike a read, a write that does not fit is refused whole: in a file of 2048 bytes, 3
        // sectors from sector 2 need 1536 bytes where 1024 remain. Comparing with the remainder
        // avoids a sum that could overflow.
        if (at > s.card->FileSize() || n > s.card->FileSize() - at)
            return 0;
        const FileDescriptor fd(OpenRegularFile(s.card->Root() + kStoreFileName, O_WRONLY));
        return fd.Valid() && PwriteAll(fd.Get(), buffer, size_t(n), at) ? int(count) : 0;
    });
}

int KUV_Format(KUV_HANDLE h)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        // The store is emptied inside this condition, as its last term, so it happens only for a
        // card that is a store. EmptyStore answers with an error text, and an empty one means
        // success.
        if (!s.card || s.card->IsContainerFile() || !EmptyStore(s.card->Root()).empty())
            return 0;
        // Opened again so that the handle stops listing the recordings just erased.
        SetCard(handle, Card::Open(s.cardPath), s.cardPath);
        return 1;
    });
}

int KUV_Set_Pcfolder(KUV_HANDLE h, const char* folder)
{
    return Guarded(h, [&](Handle* handle) {
        if (!folder || !*folder)
            return 0;
        std::lock_guard lock(handle->mutex);
        // The copy calls put the file name straight after the folder, hence the closing slash.
        handle->folder = WithSlash(folder);
        return 1;
    });
}

int KUV_Make_Play_File(KUV_HANDLE h, const char* name, uint8_t* gsensor, uint8_t* gps)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        RecordingReader reader;
        if (s.folder.empty() || !OpenRecording(s, name, reader))
            return 0;
        // Listed before the copy starts and only while it runs, so that KUV_Stop_Make_Play_File,
        // called from another thread, can find its stop flag.
        auto job = std::make_shared<PlayJob>();
        {
            // Held only while the list changes: kept during the copy, it would make the stop call
            // wait until there was nothing left to stop.
            std::lock_guard lock(handle->jobsMutex);
            handle->playJobs.push_back(job);
        }
        CopyResult result = CopyResult::Failed;
        // Whatever the writer throws ends here with the result still Failed, so the job is taken
        // off the list in every case. Otherwise a dead job would stay there and the stop call
        // would keep reporting a running copy.
        try {
            result = WriteAvi(reader, s.folder + name, &job->stop);
        } catch (...) {
        }
        {
            std::lock_guard lock(handle->jobsMutex);
            std::erase(handle->playJobs, job);
        }
        // A stopped or failed copy leaves both telemetry buffers untouched.
        if (result != CopyResult::Done)
            return 0;
        if (gsensor)
            FillGsensorBuffer(reader.Gsensor(), gsensor);
        if (gps)
            FillGpsBuffer(reader.Gps(), gps);
        return 1;
    });
}

int KUV_Stop_Make_Play_File(KUV_HANDLE h)
{
    return Guarded(h, [&](Handle* handle) {
        // Only raises the flags of all play copies running on this handle and returns without
        // waiting for them to end. 1 means at least one was running.
        std::lock_guard lock(handle->jobsMutex);
        for (const auto& job : handle->playJobs)
            job->stop = true;
        return handle->playJobs.empty() ? 0 : 1;
    });
}

int KUV_Make_Avi_File(KUV_HANDLE h, const char* name)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        RecordingReader reader;
        if (s.folder.empty() || !OpenRecording(s, name, reader))
            return 0;
        // The same copy as KUV_Make_Play_File but without a stop flag or a place in the job list,
        // so the stop call does not reach it.
        return WriteAvi(reader, s.folder + name) == CopyResult::Done ? 1 : 0;
    });
}

int KUV_Make_Kuv_File(KUV_HANDLE h, const char* name)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        RecordingReader reader;
        if (s.folder.empty() || !OpenRecording(s, name, reader))
            return 0;
        // The container's extension takes the place of the recording's own instead of following
        // it.
        const std::string path = s.folder + Stem(name) + kContainerExtension;
        return WriteContainer(reader, path) == CopyResult::Done ? 1 : 0;
    });
}

int KUV_Make_Data_File(KUV_HANDLE h, const char* name)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        RecordingReader reader;
        if (s.folder.empty() || !OpenRecording(s, name, reader))
            return 0;
        const std::string stem = s.folder + Stem(name);
        // Counts the files written. One is enough for success, even if the other failed; a
        // recording with neither kind of data writes nothing and gives 0.
        int written = 0;
        if (!reader.Gps().empty()) {
            std::string text;
            // NMEA sentences end in a carriage return and a line feed, whatever the platform.
            for (const auto& r : reader.Gps())
                text += r.text + "\r\n";
            written += WriteWholeFile(stem + ".nmea", text);
        }
        if (!reader.Gsensor().empty()) {
            std::string text = "x,y,z\n";
            // Decimal points in every language: a comma would split the values.
            for (const auto& g : reader.Gsensor())
                text += GeneralNumber(g.x, 6) + ',' + GeneralNumber(g.y, 6) + ',' +
                        GeneralNumber(g.z, 6) + '\n';
            written += WriteWholeFile(stem + ".csv", text);
        }
        return written > 0 ? 1 : 0;
    });
}

int KUV_Make_Picture_File(KUV_HANDLE h, const char* name, uint32_t* length, uint8_t* buffer)
{
    return Guarded(h, [&](Handle* handle) {
        RecordingReader reader;
        // The order matters: the header can be asked for its type only after OpenRecording has
        // filled the reader.
        if (!length || !buffer || !OpenRecording(Take(handle), name, reader) ||
            reader.Header().type != kTypePhoto)
            return 0;
        // Checked before anything is read. A length of 0 marks a photo that is too large; the
        // other failures leave length as it was. The call takes no capacity, so the caller's
        // buffer must hold KUV_PICTURE_MAX bytes.
        if (reader.Header().sections[kSectionPhoto].length > KUV_PICTURE_MAX) {
            *length = 0;
            return 0;
        }
        // Read here first, so the caller's buffer changes only once the whole photo has arrived.
        std::vector<uint8_t> photo;
        if (!reader.ReadPhoto(photo, KUV_PICTURE_MAX))
            return 0;
        std::memcpy(buffer, photo.data(), photo.size());
        *length = uint32_t(photo.size());
        return 1;
    });
}

int KUV_Set_Config_Data(KUV_HANDLE h, const uint8_t* data, uint32_t size)
{
    return Guarded(h, [&](Handle* handle) {
        const Snapshot s = Take(handle);
        if (!s.card || s.card->Root().empty() || !data || size == 0 || size > kMaxConfigSize)
            return 0;
        // Stored exactly as given, zero bytes included, since the size is passed along; no
        // checksum is added, unlike in WriteMenuCfg.
        return WriteWholeFile(s.card->Root() + kMenuFileName,
                              std::string(reinterpret_cast<const char*>(data), size))
                   ? 1
                   : 0;
    });
}

int KUV_Get_Config_Data(KUV_HANDLE h, uint8_t* data, uint32_t size)
{
    return Guarded(h, [&](Handle* handle) {
        if (!data || size == 0)
            return 0;
        // Turns the -1 for a missing file into 0, so the caller cannot tell it from an empty one.
        return std::max(ReadMenuCfg(Take(handle), data, size), 0);
    });
}

int KUV_Get_Device_Name(KUV_HANDLE h, char* name, uint32_t size)
{
    return Guarded(h, [&](Handle* handle) {
        // One zero byte more than is read, so that strlen stops even when the model fills its
        // whole field.
        uint8_t model[kModelSize + 1] = {};
        if (!name || size == 0 || ReadMenuCfg(Take(handle), model, kModelSize) <= 0)
            return 0;
        // Cut to leave room for the closing zero: with a size of 4, "ABCDEF" comes out as "ABC".
        const size_t n = std::min(std::strlen(reinterpret_cast<char*>(model)), size_t(size - 1));
        std::memcpy(name, model, n);
        name[n] = 0;
        return 1;
    });
}

} // extern "C"
