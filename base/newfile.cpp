/*
 * Fills a new file beside its target and moves it into place once it is whole. The constructor
 * picks one of two forms, an unnamed file held by its descriptor or, failing that, one under a
 * hidden name; m_named tells them apart for the later steps. The order is Write(), then one
 * commit, which calls Finish() itself. Forget() ends ownership after success; until then the
 * destructor removes the new file. Small wrappers around the system calls can fail as on a FAT
 * file system, which leads the tests into the fallbacks.
 */
#include "base/newfile.h"

#include "base/targetcheck.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::base
{
namespace
{

constexpr char kMark[] = ".tovra-";
constexpr size_t kMarkSize = sizeof kMark - 1;
constexpr size_t kRandomSize = 6;
// A file name's bound on the file systems a viewer writes to.
constexpr size_t kNameMax = 255;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::atomic<bool> g_fat{false};

std::string RandomLetters()
{
    unsigned char bytes[kRandomSize] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // Without the kernel's randomness the names still differ; O_EXCL keeps them unique.
        static std::atomic<unsigned> counter{0};
        // Shifts of 0, 5, ... 25 bits spread the 32-bit seed over the six bytes; the counter makes
        // the seed differ between calls in one process.
        const unsigned seed = unsigned(::getpid()) * 2654435761u + ++counter;
        for (size_t i = 0; i < kRandomSize; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string out;
    for (const unsigned char b : bytes)
        out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

std::string ErrnoText(int err)
{
    return err == ENOSPC ? "the disk is full" : std::strerror(err);
}

std::string FolderForOpen(const std::string& target)
{
    const std::string folder = FolderOf(target);
    return folder.empty() ? "." : folder;
}

// An unnamed file in the folder, where the file system has them.
int OpenUnnamed(const std::string& target)
{
    if (g_fat) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(FolderForOpen(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // Naming it later and reopening it by name both go through /proc.
    if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Renames from to to, swapping the two when both exist. False with errno EINVAL where
// the file system cannot swap.
bool Exchange(const std::string& from, const std::string& to)
{
    if (g_fat) {
        // The errno matters, not just the false: CommitTogether() sets the old file aside only on
        // EINVAL or ENOSYS and treats other errors as final.
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
}

// Makes the changed folder entry last through a power cut. A failure is ignored, since the file is
// already in place by then.
void SyncFolder(const std::string& target)
{
    const int fd = ::open(FolderForOpen(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// rename() that fails with EINVAL when the target exists and the file system cannot refuse
// to replace it.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (g_fat) {
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool HardLink(const std::string& from, const std::string& to)
{
    if (g_fat) {
        errno = EPERM;
        return false;
    }
    return ::link(from.c_str(), to.c_str()) == 0;
}

} // namespace

void SimulateFatForTest(bool on)
{
    g_fat = on;
}

std::string TemporaryNameFor(const std::string& target)
{
    std::string name = NameOf(target);
    // 255 - 1 - 7 - 6 leaves 241 bytes: a 250-byte name is cut to 241, and dot, name, mark and
    // letters come to exactly 255.
    const size_t room = kNameMax - 1 - kMarkSize - kRandomSize;
    if (name.size() > room)
        name.resize(room);
    return FolderOf(target) + "." + name + kMark + RandomLetters();
}

bool IsTemporaryName(const std::string& name)
{
    if (name.size() < 2 + kMarkSize + kRandomSize || name[0] != '.')
        return false;
    // Counted from the end, so that a target with the mark in its own name still parses:
    // ".a.mp4.tovra-Ab12Cd" has 19 bytes and its mark at 6.
    const size_t mark = name.size() - kRandomSize - kMarkSize;
    if (name.compare(mark, kMarkSize, kMark) != 0)
        return false;
    // strchr() also finds the terminator, hence the separate test for 0.
    for (size_t i = name.size() - kRandomSize; i < name.size(); ++i)
        if (std::strchr(kLetters, name[i]) == nullptr || name[i] == 0)
            return false;
    return true;
}

NewFile::NewFile(std::string target) : m_target(std::move(target))
{
    if (const std::string problem = TargetProblem(m_target); !problem.empty()) {
        m_error = problem;
        errno = EEXIST;
        return;
    }
    m_fd = OpenUnnamed(m_target);
    if (m_fd >= 0) {
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
        return;
    }
    // O_EXCL with O_NOFOLLOW: never an existing file, never through a planted link.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_path = TemporaryNameFor(m_target);
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int err = errno;
        m_path.clear();
        Fail("cannot make a file in " + FolderForOpen(m_target), err);
        return;
    }
    m_named = true;
}

// An unnamed file vanishes with its last descriptor; a named one has to be unlinked, also after
// Finish() has closed it.
NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_named && !m_path.empty())
        ::unlink(m_path.c_str());
}

bool NewFile::Fail(const std::string& what, int err)
{
    m_error = what + ": " + ErrnoText(err);
    // Set last, as building the text may change errno and callers read it after a false.
    errno = err;
    return false;
}

bool NewFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_finished)
        return Fail("cannot write " + m_target, EBADF);
    const auto* p = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(m_fd, p + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        // write() may take only part of the bytes, so the loop goes on from done; an answer of 0
        // is reported as a full disk rather than tried for ever.
        if (put <= 0)
            return Fail("cannot write " + m_target, put < 0 ? errno : ENOSPC);
        done += size_t(put);
    }
    return true;
}

bool NewFile::Finish()
{
    if (m_finished)
        return true;
    if (m_fd < 0)
        return Fail("cannot write " + m_target, EBADF);
    if (::fsync(m_fd) != 0)
        return Fail("cannot write " + m_target, errno);
    // The unnamed file must stay open, as its contents would go with the descriptor; GiveName() or
    // CommitAsNew() closes it once it has a name.
    if (m_named) {
        const int fd = m_fd;
        // Cleared before close(), so the destructor does not close the number again when close()
        // fails.
        m_fd = -1;
        if (::close(fd) != 0)
            return Fail("cannot write " + m_target, errno);
    }
    m_finished = true;
    return true;
}

// Needs Finish() first, since it closes the descriptor. rename() needs a name to start from and
// linkat() cannot replace a target, so an unnamed file goes through a hidden name.
bool NewFile::GiveName()
{
    if (m_named)
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameFor(m_target);
        // m_path is a link in /proc; AT_SYMLINK_FOLLOW links the open file behind it and not that
        // link.
        if (::linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(m_fd);
            m_fd = -1;
            m_path = name;
            m_named = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail("cannot name the new file beside " + m_target, errno);
}

// Gives up ownership without closing or unlinking anything, so callers close the descriptor first.
// m_finished keeps Valid() true after a commit.
void NewFile::Forget()
{
    m_path.clear();
    m_named = false;
    m_finished = true;
    m_fd = -1;
}

bool NewFile::Commit()
{
    if (!Finish())
        return false;
    if (const std::string problem = TargetProblem(m_target); !problem.empty()) {
        m_error = problem;
        errno = EEXIST;
        return false;
    }
    if (!GiveName())
        return false;
    // rename() replaces the name, never writing into what the name held.
    if (::rename(m_path.c_str(), m_target.c_str()) != 0)
        return Fail("cannot put the new file in place of " + m_target, errno);
    Forget();
    SyncFolder(m_target);
    return true;
}

bool NewFile::CommitAsNew()
{
    if (!Finish())
        return false;
    if (!m_named) {
        // linkat never replaces anything, a dangling link included.
        if (::linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return Fail("cannot save " + m_target, errno);
        ::close(m_fd);
        Forget();
        SyncFolder(m_target);
        return true;
    }
    if (!RenameNoReplace(m_path, m_target)) {
        // EINVAL means the file system lacks the flag and ENOSYS that the kernel lacks the call;
        // other errors, such as EEXIST, are final.
        if (errno != EINVAL && errno != ENOSYS)
            return Fail("cannot save " + m_target, errno);
        // Without a no-replace rename, a hard link is just as exclusive ...
        if (HardLink(m_path, m_target)) {
            ::unlink(m_path.c_str());
        } else {
            if (errno == EEXIST)
                return Fail("cannot save " + m_target, EEXIST);
            // ... and a FAT file system has neither: look, then rename.
            struct stat st {
            };
            if (::lstat(m_target.c_str(), &st) == 0)
                return Fail("cannot save " + m_target, EEXIST);
            if (::rename(m_path.c_str(), m_target.c_str()) != 0)
                return Fail("cannot save " + m_target, errno);
        }
    }
    Forget();
    SyncFolder(m_target);
    return true;
}

bool CommitTogether(const std::vector<NewFile*>& files, std::string& error)
{
    // No target is touched in this pass, so returning from it needs no undoing; the destructors
    // remove the hidden files.
    for (NewFile* f : files) {
        std::string problem = f->Finish() ? TargetProblem(f->m_target) : f->m_error;
        if (problem.empty() && !f->GiveName())
            problem = f->m_error;
        if (!problem.empty()) {
            error = problem;
            return false;
        }
    }
    // What each target held before, kept under a hidden name until all are in place.
    enum class Before {
        Nothing,
        Swapped,
        SetAside
    };
    struct Step {
        NewFile* file;
        Before before;
        std::string aside;
    };
    std::vector<Step> done;
    // Takes the steps back newest first. Swapping again returns the old file to the target and the
    // new one to m_path; renaming the aside file back replaces the new one; where nothing was, the
    // new file is unlinked.
    auto undo = [&done] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const std::string& target = it->file->m_target;
            if (it->before == Before::Swapped)
                Exchange(it->file->m_path, target);
            else if (it->before == Before::SetAside)
                ::rename(it->aside.c_str(), target.c_str());
            else
                ::unlink(target.c_str());
        }
    };
    for (NewFile* f : files) {
        struct stat st {
        };
        const bool exists = ::lstat(f->m_target.c_str(), &st) == 0;
        Step step{f, Before::Nothing, {}};
        bool ok = false;
        // The branches below read the errno Exchange() left, so no other call may come between.
        if (exists && Exchange(f->m_path, f->m_target)) {
            step.before = Before::Swapped;
            ok = true;
        } else if (exists && errno != EINVAL && errno != ENOSYS) {
            ok = false;
        } else if (exists) {
            // No swapping here (FAT): the old file steps aside under a hidden name first.
            step.aside = TemporaryNameFor(f->m_target);
            ok = ::rename(f->m_target.c_str(), step.aside.c_str()) == 0;
            if (ok) {
                step.before = Before::SetAside;
                // This step is not in done yet, so undo() would miss it: the old file goes back
                // here, and the rename's errno is kept for the message.
                if (::rename(f->m_path.c_str(), f->m_target.c_str()) != 0) {
                    const int err = errno;
                    ::rename(step.aside.c_str(), f->m_target.c_str());
                    errno = err;
                    ok = false;
                }
            }
        } else {
            ok = ::rename(f->m_path.c_str(), f->m_target.c_str()) == 0;
        }
        if (!ok) {
            // Built before undo(), whose calls may overwrite errno.
            error = "cannot put the new file in place of " + f->m_target + ": " + ErrnoText(errno) +
                    "; the files there are as they were";
            undo();
            return false;
        }
        done.push_back(step);
    }
    // From here on there is no way back: the old contents go only once every target is filled. The
    // unlink comes before Forget(), which clears m_path.
    for (const Step& step : done) {
        if (step.before == Before::Swapped)
            ::unlink(step.file->m_path.c_str()); // now the old contents
        else if (step.before == Before::SetAside)
            ::unlink(step.aside.c_str());
        step.file->Forget();
        SyncFolder(step.file->m_target);
    }
    return true;
}

// The chain stops at the first failure, whose reason Error() then holds; the destructor clears
// away the partial file.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    NewFile file(path);
    const bool ok = file.Valid() && file.Write(data, size) && file.Commit();
    if (!ok && error)
        *error = file.Error();
    return ok;
}

} // namespace tovra::base
