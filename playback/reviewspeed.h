// The review speeds: the steps the speed keys go through, and the range the player and its
// graph accept (its two ends). Plain constants; any thread.
#pragma once

#include <array>

namespace tovra
{

inline constexpr std::array<double, 6> kReviewSpeeds{0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
inline constexpr int kNormalSpeedIndex = 2;
static_assert(kReviewSpeeds[kNormalSpeedIndex] == 1.0);

// False for NaN too.
constexpr bool IsReviewSpeed(double speed)
{
    return speed >= kReviewSpeeds.front() && speed <= kReviewSpeeds.back();
}

} // namespace tovra
