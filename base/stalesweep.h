// Removing the files a writer killed half-way left under the hidden temporary name of
// newfile.h (on file systems without unnamed files). Only names of exactly that shape go,
// only regular files of this user, and only when nothing has written them for a while, so
// that another writer still at work in the same folder keeps its file.
//
// Threads: any thread.
#pragma once

#include <string>

namespace tovra::base
{

// How long a temporary file must have lain untouched to count as left behind.
inline constexpr int kStaleSeconds = 3600;

// Removes the stale temporary files directly in folder; answers how many were removed.
int SweepStaleTemporaries(const std::string& folder, int olderThanSeconds = kStaleSeconds);

} // namespace tovra::base
