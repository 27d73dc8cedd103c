// Text that goes into an XML file (GPX, KML, the report) comes from outside: an output
// name that is not UTF-8, a card's name bytes. XML readers refuse a file with a single
// invalid byte, so such text is made valid UTF-8 first.
//
// Threads: any thread.
#pragma once

#include <string>
#include <string_view>

namespace tovra::base
{

// The text with every byte that does not begin a well-formed UTF-8 sequence (overlong
// forms, surrogates and values past U+10FFFF included) replaced by U+FFFD, and the
// characters XML 1.0 does not allow (controls but tab, newline and return; U+FFFE,
// U+FFFF) left out.
std::string ValidXmlText(std::string_view text);

// The entity that stands for one of the five characters markup reserves (< > & " '), null
// for every other character. The apostrophe is written as a numeric reference, which HTML
// readers know as well as XML readers do.
const char* MarkupEntity(char32_t c);

} // namespace tovra::base
