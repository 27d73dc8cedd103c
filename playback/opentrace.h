// The steps of opening a recording, as debug lines of the category "tovra.open" (off
// unless enabled, e.g. QT_LOGGING_RULES="tovra.open.debug=true"). A benchmark stamps each
// line with the moment it arrives and so finds which step keeps the UI thread busy.
#pragma once

#include <QLoggingCategory>

namespace tovra
{
Q_DECLARE_LOGGING_CATEGORY(lcOpen)
} // namespace tovra
