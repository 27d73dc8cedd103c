// Text bound for an XML file: valid UTF-8 passes unchanged, each invalid byte becomes
// U+FFFD, and characters XML 1.0 forbids go; the five reserved characters have entities.
#include "base/xmltext.h"

#include <gtest/gtest.h>

using tovra::base::MarkupEntity;
using tovra::base::ValidXmlText;

// Two outcomes are kept apart: a byte that is not part of valid UTF-8 becomes a replacement
// character, while a well-formed character that XML forbids disappears.
TEST(ValidXmlText, InvalidBytesAreReplacedAndForbiddenCharactersLeftOut)
{
    const struct {
        const char* what;
        std::string in;
        // "\xEF\xBF\xBD" is U+FFFD. It stands once per bad byte, not per sequence: the three bytes
        // of a surrogate give three. Inputs with a NUL need an explicit length, as a literal alone
        // would end there.
        std::string out;
    } cases[] = {
        {"ASCII", "clip 1.mp4", "clip 1.mp4"},
        {"Korean", "\xEC\xA3\xBC\xED\x96\x89", "\xEC\xA3\xBC\xED\x96\x89"},
        {"four bytes", "\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
        {"a Latin-1 byte", "caf\xE9.mp4", "caf\xEF\xBF\xBD.mp4"},
        {"a lone continuation", "a\x80z", "a\xEF\xBF\xBDz"},
        {"a cut sequence at the end", "a\xEC\xA3", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"0xFF", "\xFF", "\xEF\xBF\xBD"},
        {"controls", std::string("a\x01\x1F\x7F\tb\n\r", 8), "a\x7F\tb\n\r"},
        {"a NUL", std::string("a\0b", 3), "ab"},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidXmlText(c.in), c.out) << c.what;
    }
}

TEST(MarkupEntity, OnlyTheFiveReservedCharactersHaveOne)
{
    const struct {
        // 0x3C + 0x100 has the low byte of '<', so a lookup that narrowed the character to 8 bits
        // would wrongly find an entity.
        char32_t c;
        const char* entity;
    } cases[] = {
        {'<', "&lt;"},   {'>', "&gt;"},           {'&', "&amp;"}, {'"', "&quot;"},
        {'\'', "&#39;"}, {'a', nullptr},          {';', nullptr}, {U'\uC8FC', nullptr},
        {0, nullptr},    {0x3C + 0x100, nullptr},
    };
    for (const auto& c : cases) {
        const char* got = MarkupEntity(c.c);
        // No entity is a null pointer, from which no std::string may be built, so "-" stands for
        // it on both sides.
        EXPECT_EQ(got ? std::string(got) : "-", c.entity ? std::string(c.entity) : "-")
            << uint32_t(c.c);
    }
}
