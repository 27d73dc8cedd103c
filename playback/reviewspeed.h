// The review speeds: the steps the speed keys go through, and the range the player and its
// graph accept (its two ends); and the narrower range of rates the sound follows. Plain
// constants; any thread.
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

// The rates the sound follows: SetRate's rate is held to them, and a review speed outside
// them plays without sound.
inline constexpr float kSoundRateMin = 0.5f;
inline constexpr float kSoundRateMax = 2.0f;

constexpr bool IsSoundRate(double rate)
{
    return rate >= kSoundRateMin && rate <= kSoundRateMax;
}

} // namespace tovra
