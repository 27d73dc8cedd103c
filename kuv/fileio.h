// File access shared by the card reader, the store writer and the copy writers. A card and
// an output folder are outside input: a file name there may be a FIFO, a device, a folder
// or a symlink planted by someone else. Files are opened without blocking and only regular
// files are read; every file the library writes goes through base/newfile.h: made new beside
// its final name, never through a link, and renamed into place when whole.
#pragma once

#include "base/newfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace tovra::kuv
{

// Opens a regular file (flags: O_RDONLY, O_WRONLY or O_RDWR, optionally O_CREAT/O_EXCL) without
// waiting on a FIFO or a device, and for writing never through a link; -1 (errno set) when it
// cannot be opened or is not a regular file. st, when given, receives the file's status.
int OpenRegularFile(const std::string& path, int flags, struct stat* st = nullptr);

bool PreadAll(int fd, void* dst, size_t n, uint64_t offset);
bool PwriteAll(int fd, const void* src, size_t n, uint64_t offset);

// A descriptor closed when it goes out of scope.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// A new file beside the final path, removed unless committed.
using TempFile = base::NewFile;

// Writes a small file whole (synced) through a TempFile; false when anything failed, and
// then the final path is left as it was.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

} // namespace tovra::kuv
