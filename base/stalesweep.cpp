/*
 * Works through one open folder descriptor from listing to removal, so the checks and the
 * unlinking concern the folder first opened, even if its path is renamed meanwhile.
 */
#include "base/stalesweep.h"

#include "base/newfile.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::base
{

int SweepStaleTemporaries(const std::string& folder, int olderThanSeconds)
{
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dirFd < 0)
        return 0;
    // The stream takes over dirFd, and closedir() closes it.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name))
            continue;
        struct stat st {
        };
        // A modification time ahead of the clock gives a negative age, below the default bound, so
        // that file stays.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < olderThanSeconds)
            continue;
        removed += ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 1 : 0;
    }
    ::closedir(dir);
    return removed;
}

} // namespace tovra::base
