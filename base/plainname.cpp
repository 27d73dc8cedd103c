/*
 * Refuses names by length, by the two dot names, then byte by byte.
 */
#include "base/plainname.h"

namespace tovra::base
{

bool IsPlainName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxPlainNameLength || name == "." || name == "..")
        return false;
    for (const char ch : name) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8, do not compare as negative and pass
        // for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool IsPlainName(const char* name)
{
    return name != nullptr && IsPlainName(std::string_view(name));
}

} // namespace tovra::base
