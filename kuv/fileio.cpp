#include "kuv/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tovra::kuv
{

int OpenRegularFile(const std::string& path, int flags, struct stat* st)
{
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; for a regular file it
    // changes nothing, so it can stay set.
    // A file opened to be written in place (the store) is never reached through a link:
    // the write would land wherever the link leads.
    if ((flags & O_ACCMODE) != O_RDONLY)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat own {
    };
    struct stat* status = st ? st : &own;
    if (::fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool PreadAll(int fd, void* dst, size_t n, uint64_t offset)
{
    auto* p = static_cast<uint8_t*>(dst);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

bool PwriteAll(int fd, const void* src, size_t n, uint64_t offset)
{
    auto* p = static_cast<const uint8_t*>(src);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, n, off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
        offset += uint64_t(put);
    }
    return true;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        Reset(other.m_fd);
        other.m_fd = -1;
    }
    return *this;
}

void FileDescriptor::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    return base::WriteWholeFile(path, data, size);
}

} // namespace tovra::kuv
