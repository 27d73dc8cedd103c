/*
 * Keeps the blur boxes of each recording in a file of its own under one folder, and loads,
 * replaces or removes that file. Load and Save both take the path from PathOf, so a set is found
 * again under the recording name it was saved with. With no folder set, Load gives an empty set
 * without a reason, while Save fails with one.
 */
#include "privacy/boxstore.h"

#include "privacy/boxfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tovra::privacy
{

BoxStore::BoxStore(std::string folder) : m_folder(std::move(folder))
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

std::string BoxStore::PathOf(const std::string& recording) const
{
    return Keeps() ? m_folder + BoxFileName(recording) : std::string();
}

BoxStore::Loaded BoxStore::Load(const std::string& recording) const
{
    Loaded loaded;
    loaded.set.recording = recording;
    if (!Keeps())
        return loaded;
    const std::string path = PathOf(recording);
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return loaded; // no boxes yet
    BoxFileResult read = ReadBoxFile(path);
    if (!read.set) {
        loaded.refused = path + ": " + read.reason;
        return loaded;
    }
    // The name stored inside the file decides, so a file copied or renamed to this path is
    // refused.
    if (read.set->recording != recording) {
        loaded.refused = path + ": the file holds the boxes of " + read.set->recording;
        return loaded;
    }
    loaded.set = std::move(*read.set);
    return loaded;
}

bool BoxStore::Save(const BoxSet& set, std::string& error) const
{
    if (!Keeps()) {
        error = "no folder keeps the boxes";
        return false;
    }
    const std::string path = PathOf(set.recording);
    if (set.tracks.empty()) {
        // ENOENT counts as success: a recording that never had a file is already in the wanted
        // state.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (!WriteBoxFile(path, set)) {
        error = path + ": the boxes cannot be written";
        return false;
    }
    return true;
}

} // namespace tovra::privacy
