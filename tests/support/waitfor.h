// Runs the calling thread's event loop until a condition holds: for tests whose results come
// back as queued calls, timers or the work of other threads.
#pragma once

#include <QtCore/qtestsupport_core.h>

#include <functional>

namespace tovra::test
{

// Runs the event loop (deferred deletes included) until done() holds; false when it did not
// within the bound. The bound only limits how long a failing test waits; nothing is timed.
inline bool WaitFor(const std::function<bool()>& done, int boundMs = 10000)
{
    return QTest::qWaitFor(done, boundMs);
}

} // namespace tovra::test
