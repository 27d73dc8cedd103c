// Whether the computer is online, for the choice of the map page. TOVRA_ONLINE=1 or 0 in
// the environment (or SetForcedOnline) forces an answer; otherwise Qt's reachability is
// asked where a backend exists, and a default route is looked for where none does.
#pragma once

#include <optional>

namespace tovra
{

bool IsOnline();
void SetForcedOnline(std::optional<bool> online);

} // namespace tovra
