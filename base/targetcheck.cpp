/*
 * Splits paths at the last slash and decides from lstat() whether a name may be written or
 * removed. lstat() looks at the name itself, so a link, a dangling one included, is judged as a
 * link and not by what it points to. The answer describes only the moment of the call.
 */
#include "base/targetcheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::base
{

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // The slash stays with the folder, so FolderOf() + NameOf() gives the path back: "/a/b.mp4" is
    // "/a/" and "b.mp4".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TargetProblem(const std::string& path)
{
    if (path.empty())
        return "no file name was given";
    if (path.back() == '/' || NameOf(path) == "." || NameOf(path) == "..")
        return path + " names a folder, not a file";
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        // A missing parent folder gives ENOENT too and passes here; creating the file then fails.
        if (errno == ENOENT)
            return {};
        return "cannot look at " + path + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode))
        return path + " is a symbolic link: nothing is written through it or over it";
    if (S_ISDIR(st.st_mode))
        return path + " is a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return path + " is not a regular file (a device, a pipe or a socket): it is left as it is";
    // Root may write anything, so the mode bits decide what "read-only" means.
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return path + " is read-only: it is left as it is";
    return {};
}

bool RemoveOwnFile(const std::string& path, std::string* why)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        // An absent file counts as not removed but leaves why empty, so callers can tell it from a
        // failure.
        if (why)
            *why = errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        if (why)
            *why = path + " is not a file of this user: it is left as it is";
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        if (why)
            *why = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace tovra::base
