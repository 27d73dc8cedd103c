// Whether a file may be written at a path the user or a card named. Whatever is found there
// may have been planted by someone else: a symbolic link (dangling or not) is never written
// through nor replaced, a folder, a device, a pipe or a socket is never replaced by a file
// (also as root: "-o /dev/null" stays the device), and a read-only file stays as it is.
//
// Threads: any thread.
#pragma once

#include <string>

namespace tovra::base
{

// Empty when a file may be written at path: nothing is there yet, or a regular file this
// user may write. Otherwise the reason, naming the path ("... is a symbolic link: ...").
std::string TargetProblem(const std::string& path);

// The folder part of path, ending in '/' ("" for a bare name), and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Removes path when it is a regular file of this user: a link, a folder or another user's
// file under that name is left alone. True when it was removed; why says otherwise why not
// (empty when nothing was there).
bool RemoveOwnFile(const std::string& path, std::string* why = nullptr);

} // namespace tovra::base
