#include "kuv/fileio.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tovra::kuv
{

int OpenRegularFile(const std::string& path, int flags, struct stat* st)
{
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; for a regular file it
    // changes nothing, so it can stay set.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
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

TempFile::TempFile(const std::string& finalPath) : m_final(finalPath)
{
    const auto slash = finalPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    const std::string name = finalPath.substr(folder.size());
    const std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // mkostemp creates with O_CREAT | O_EXCL: it never opens an existing file or follows a
    // symlink, whatever is planted in the folder.
    m_fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (m_fd >= 0) {
        m_path = buf.data();
        ::fchmod(m_fd, 0644); // an ordinary file once renamed, not a private one
    }
}

TempFile::~TempFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool TempFile::Commit()
{
    if (m_path.empty())
        return false;
    if (m_fd >= 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return false;
    }
    // rename() replaces a symlink at the final name rather than writing through it.
    if (::rename(m_path.c_str(), m_final.c_str()) != 0)
        return false;
    m_path.clear();
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    TempFile temp(path);
    if (!temp.Valid())
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(temp.Fd(), p + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return ::fsync(temp.Fd()) == 0 && temp.Commit();
}

} // namespace tovra::kuv
