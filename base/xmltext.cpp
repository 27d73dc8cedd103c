/*
 * Text is copied in a single pass: SequenceAt measures and decodes one sequence, and ValidXmlText
 * uses the result to copy, drop or replace it, while MarkupEntity is a separate lookup that leaves
 * the escaping to its caller.
 */
#include "base/xmltext.h"

#include <cstdint>

namespace tovra::base
{
namespace
{

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[i] and its code point, or 0.
size_t SequenceAt(std::string_view text, size_t i, uint32_t& cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = b(0);
    size_t n = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // C0 and C1 could begin only overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[i + n - 1]; a sequence cut off by the end
    // counts as malformed.
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        // Six bits per continuation byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // E0 80 80 passes the loop but decodes to 0, below its minimum 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string ValidXmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = SequenceAt(text, i, cp);
        if (n == 0) {
            out += kReplacement;
            // One byte only, so E2 41 keeps its "A" after the replacement.
            ++i;
            continue;
        }
        const bool allowed =
            cp >= 0x20 ? cp != 0xFFFE && cp != 0xFFFF : cp == '\t' || cp == '\n' || cp == '\r';
        if (allowed)
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

const char* MarkupEntity(char32_t c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

} // namespace tovra::base
