// The viewer's diagnostic lines: printf-style lines on standard output, never shown to the
// user, without levels or a log file. Tools and tests read them, so their texts stay as
// they are. Standard output is line-buffered in the viewer, so each line leaves whole and
// at once. The viewer's other lines go through its logging categories instead.
//
// Threads: any thread (a line is written in one call).
#pragma once

namespace tovra::base
{

void Diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tovra::base
