// Numbers as text the same in every language: a decimal point, never the desktop's comma.
// The library runs inside the viewer, whose toolkit sets the C library's locale to the
// desktop's, so printf and strtod would follow the desktop; these never do.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace tovra::kuv
{

// As "%.*g" writes it with a decimal point: "0.5", "-1.25", "1e-07".
inline std::string GeneralNumber(double value, int precision)
{
    char out[64];
    const auto r =
        std::to_chars(out, out + sizeof out, value, std::chars_format::general, precision);
    return r.ec == std::errc() ? std::string(out, r.ptr) : std::string("0");
}

// As "%0*.*f" writes it: fixed decimals, zeros in front up to width characters.
inline std::string FixedNumber(double value, int decimals, int width = 0)
{
    char out[400];
    const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, decimals);
    std::string s = r.ec == std::errc() ? std::string(out, r.ptr) : std::string("0");
    const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
    if (width > 0 && s.size() < std::size_t(width))
        s.insert(sign, std::size_t(width) - s.size(), '0');
    return s;
}

// The number at p, after blanks and a '+' as strtof reads it; end is where the number
// ended, p when there was none.
inline float ReadFloat(const char* p, const char* last, const char*& end)
{
    const char* q = p;
    while (q < last && (*q == ' ' || (*q >= '\t' && *q <= '\r')))
        ++q;
    if (q < last && *q == '+' && q + 1 < last && q[1] != '-')
        ++q;
    float value = 0;
    const auto r = std::from_chars(q, last, value);
    end = r.ec == std::errc() ? r.ptr : p;
    return r.ec == std::errc() ? value : 0.0f;
}

} // namespace tovra::kuv
