// The one check a name read from a card passes before it becomes part of a path or is
// stored: a plain file name that neither climbs out of a folder nor reaches into another.
// Plain functions on any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovra::base
{

// The longest name a card's name slot holds (40 bytes with its terminator).
inline constexpr size_t kMaxPlainNameLength = 39;

// True for 1..39 bytes, no '/' or '\\', not "." or "..", no control character (bytes below
// 0x20, 0 included, and 0x7F).
bool IsPlainName(std::string_view name);
// The same for a terminated text; false for none.
bool IsPlainName(const char* name);

} // namespace tovra::base
