// The camera's clock against UTC: the offset learnt from a recording's fixes, the user's
// offset over it, the desktop's as the last resort, and the instant of a position.
#include "base/cameraclock.h"
#include "tools/kuvcard/synth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::base
{
namespace
{

// 2016-12-31 15:30:00 on a clock without zone.
constexpr int64_t kStart = 1483198200;

// Builds one RMC sentence with a UTC time (hhmmss) and date (ddmmyy). Status A marks a valid fix
// and V an invalid one. The checksum is a constant 00 whatever the fields hold, so the offsets
// expected below depend on the learner not comparing it.
std::string Fix(const char* time, const char* date, char status = 'A')
{
    return std::string("$GPRMC,") + time + "," + status + ",3731.1234,N,12701.1234,E,10.5,90.0," +
           date + ",,*00";
}

TEST(CameraClock, LearnsTheOffsetFromTheFixes)
{
    // Each offset is the camera's time at the record's second minus the fix's UTC time, rounded to
    // a quarter of an hour. With the clock some minutes wrong, 15:30:01 minus 06:37:01 is 533
    // minutes, which rounds to 540. A fix a whole day off gives 1440 minutes, beyond any zone, so
    // the next fix is used.
    const struct {
        const char* what;
        std::vector<GpsSentence> gps;
        std::optional<int> offset;
    } cases[] = {
        {"UTC+9: 15:30:01 on the camera, 06:30:01 UTC", {{1, Fix("063001.00", "311216")}}, 540},
        {"UTC-5: the next UTC day", {{1, Fix("203001", "311216")}}, -300},
        {"UTC: the same clock", {{1, Fix("153001", "311216")}}, 0},
        {"UTC+5:30", {{1, Fix("100001", "311216")}}, 330},
        {"UTC+5:45, a quarter-hour zone", {{1, Fix("094501", "311216")}}, 345},
        {"UTC-9:30", {{1, Fix("010001", "010117")}}, -570},
        {"UTC+14, the farthest east", {{1, Fix("013001", "311216")}}, 840},
        {"a fix that arrives seconds late is rounded away", {{1, Fix("062958", "311216")}}, 540},
        {"a camera clock set some minutes wrong is rounded to its zone",
         {{1, Fix("063701", "311216")}},
         540},
        {"invalid fixes carry no trusted time: the first valid one tells",
         {{1, Fix("000000", "010180", 'V')}, {2, Fix("203002", "311216")}},
         -300},
        {"the record's second counts", {{40, Fix("063040", "311216")}}, 540},
        {"no fix at all", {}, std::nullopt},
        {"only invalid fixes", {{1, Fix("063001", "311216", 'V')}}, std::nullopt},
        {"a fix without a date", {{1, Fix("063001", "")}}, std::nullopt},
        {"a time that is not digits", {{1, Fix("06:30:", "311216")}}, std::nullopt},
        {"beyond any zone, then a good one",
         {{1, Fix("153001", "301216")}, {2, Fix("063002", "311216")}},
         540},
        {"no sentence", {{1, "garbage"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LearnUtcOffsetMinutes(kStart, c.gps), c.offset);
    }
}

TEST(CameraClock, TheUsersOffsetGoesOverTheLearntAndTheDesktopIsTheLastResort)
{
    // A setting of 0 is a real choice of UTC and beats the learnt 540, so the code must test
    // whether the optional holds a value, not whether that value is zero.
    const struct {
        std::optional<int> setting, learnt;
        int desktop, offset;
    } cases[] = {
        {std::nullopt, 540, 0, 540},
        {std::nullopt, -300, 540, -300},
        {std::nullopt, std::nullopt, -480, -480},
        {0, 540, -480, 0},
        {-300, std::nullopt, 540, -300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUtcOffsetMinutes(c.setting, c.learnt, c.desktop), c.offset);
}

TEST(CameraClock, InstantOfAPosition)
{
    // Offsets count minutes east of UTC, so they are subtracted to get UTC: 540 takes 9 hours off
    // the camera's time and -300 adds 5 hours. The position is added to both clocks in
    // milliseconds.
    const struct {
        int64_t positionMs;
        int offset;
        int64_t cameraMs, utcMs;
    } cases[] = {
        {0, 540, kStart * 1000, (kStart - 9 * 3600) * 1000},
        {6500, 540, kStart * 1000 + 6500, (kStart - 9 * 3600) * 1000 + 6500},
        {6500, -300, kStart * 1000 + 6500, (kStart + 5 * 3600) * 1000 + 6500},
        {59999, 0, kStart * 1000 + 59999, kStart * 1000 + 59999},
    };
    for (const auto& c : cases) {
        const Instant i = InstantOf(kStart, c.positionMs, c.offset);
        EXPECT_EQ(i.cameraMs, c.cameraMs);
        EXPECT_EQ(i.utcMs, c.utcMs);
        EXPECT_EQ(i.utcOffsetMinutes, c.offset);
    }
}

// The card tool's recordings are learnt back at the offset they were made with, so that a
// card of a camera on any zone can be made for the viewer.
TEST(CameraClock, TheCardToolsRecordingsCarryTheirCamerasOffset)
{
    // Covers east, west, zero and a half-hour zone. The start stays the same camera time
    // throughout, so only the UTC times in the made sentences can carry the offset.
    for (int offset : {540, -300, 0, 330}) {
        SCOPED_TRACE(offset);
        kuvcard::SynthSpec drive;
        drive.seconds = 5;
        drive.utcOffsetMinutes = offset;
        EXPECT_EQ(LearnUtcOffsetMinutes(kStart, kuvcard::SynthGps(drive, uint32_t(kStart))),
                  offset);
    }
}

} // namespace
} // namespace tovra::base
