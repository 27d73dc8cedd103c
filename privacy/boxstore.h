// The viewer's folder of blur boxes: one box file a recording (BOXFILE.md), named by
// BoxFileName. The blur tool saves a recording's set after every change; the way out (a
// stamped clip, a still, a report) loads the sets of the recordings it takes. A file that is
// refused is left in place and reported, never overwritten by an empty set, so that a
// user's work is not lost to a damaged read.
//
// Threads: any; the store holds only its folder, and each call reads or writes one file
// whole.
#pragma once

#include "privacy/boxtrack.h"

#include <string>

namespace tovra::privacy
{

class BoxStore
{
public:
    BoxStore() = default;
    // folder ends with '/' or not; empty: nothing is kept (every set loads empty).
    explicit BoxStore(std::string folder);

    bool Keeps() const { return !m_folder.empty(); }
    // The path of the recording's box file; empty when nothing is kept.
    std::string PathOf(const std::string& recording) const;

    struct Loaded {
        BoxSet set;          // the recording's boxes; empty (with the name) when it has none
        std::string refused; // why its file was refused (English, for the log); empty if not
    };
    Loaded Load(const std::string& recording) const;
    // Writes the set whole (a set without tracks removes the file); false with the reason.
    bool Save(const BoxSet& set, std::string& error) const;

private:
    std::string m_folder;
};

} // namespace tovra::privacy
