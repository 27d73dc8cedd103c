// The viewer's own file of one recording's blur boxes (the format is in BOXFILE.md). Written
// whole through a temporary file, so that a crash leaves the previous file; read back
// tolerant of damage: a file that is cut short, edited by hand or of another version is
// refused with a reason and never crashes the reader. Any thread; no state.
#pragma once

#include "privacy/boxtrack.h"

#include <optional>
#include <string>

namespace tovra::privacy
{

struct BoxFileResult {
    std::optional<BoxSet> set;
    // Why the file was refused, in English for the log (the caller says what the user sees).
    std::string reason;
};

std::string FormatBoxFile(const BoxSet& set);
BoxFileResult ParseBoxFile(const std::string& text);

bool WriteBoxFile(const std::string& path, const BoxSet& set);
BoxFileResult ReadBoxFile(const std::string& path);

// The file name of a recording's boxes inside the viewer's own folder. The recording's name
// comes from the card, so only letters, digits, '-', '_' and inner dots are kept from it,
// and a hash of the whole name keeps two names apart that differ only in what was dropped.
std::string BoxFileName(const std::string& recording);

} // namespace tovra::privacy
