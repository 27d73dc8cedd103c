// The demo card: two days of driving in the city with every kind of recording.
#pragma once

#include <string>

namespace tovra::kuvcard
{

// Makes the card in a folder (created when missing; refused when it already holds a
// store), its camera's clock utcOffsetMinutes east of UTC: the names and the pictures'
// clocks stay, the GPS sentences' UTC moves. Empty on success, else the reason.
std::string MakeDemoCard(const std::string& folder, int utcOffsetMinutes = 9 * 60);

} // namespace tovra::kuvcard
