/*
 * Formats the caller's arguments onto standard output as given, adding no line end.
 */
#include "base/diagnostic.h"

#include <cstdarg>
#include <cstdio>

namespace tovra::base
{

void Diagnostic(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

} // namespace tovra::base
