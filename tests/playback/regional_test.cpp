// Where the user lives: the camera clock's offset and the speed unit from the desktop, the
// settings file and the command line, and speeds in either unit.
#include "playback/regional.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace tovra
{
namespace
{

TEST(Regional, SettingsOverTheDesktopAndTheOptionOverBoth)
{
    const struct {
        const char* what;
        const char* ini; // nullptr: no file
        std::optional<int> option;
        int offset;
        SpeedUnit unit;
    } cases[] = {
        {"no file: the desktop's", nullptr, std::nullopt, 60, SpeedUnit::Mph},
        {"an empty file", "", std::nullopt, 60, SpeedUnit::Mph},
        {"both set", "[Camera]\nUtcOffsetMinutes=540\n[UI]\nSpeedUnit=kmh\n", std::nullopt, 540,
         SpeedUnit::Kmh},
        {"west of UTC, any case", "[Camera]\nUtcOffsetMinutes=-300\n[UI]\nSpeedUnit=KMH\n",
         std::nullopt, -300, SpeedUnit::Kmh},
        {"beside the mirror settings",
         "[Mirror]\nm_Mirror_state=1\n[Camera]\nUtcOffsetMinutes = 330\n", std::nullopt, 330,
         SpeedUnit::Mph},
        {"the option over the file", "[Camera]\nUtcOffsetMinutes=540\n", -240, -240,
         SpeedUnit::Mph},
        {"the option over the desktop", nullptr, 0, 0, SpeedUnit::Mph},
        {"values that cannot be read leave the desktop's",
         "[Camera]\nUtcOffsetMinutes=9h\n[UI]\nSpeedUnit=knots\n", std::nullopt, 60,
         SpeedUnit::Mph},
        {"a decimal comma is no offset", "[Camera]\nUtcOffsetMinutes=540,5\n", std::nullopt, 60,
         SpeedUnit::Mph},
        {"beyond any zone", "[Camera]\nUtcOffsetMinutes=900\n", std::nullopt, 60, SpeedUnit::Mph},
        {"the farthest zone east", "[Camera]\nUtcOffsetMinutes=840\n", std::nullopt, 840,
         SpeedUnit::Mph},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.path() + "/mirror.ini";
        if (c.ini) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        const RegionalSettings s = ReadRegionalSettings(path, c.option, 60, SpeedUnit::Mph);
        EXPECT_EQ(s.cameraUtcOffsetMinutes, c.offset);
        // Only the user's offset goes over what a recording's fixes tell; no case here sets
        // the desktop's 60.
        EXPECT_EQ(s.cameraUtcOffsetSet, c.offset != 60);
        EXPECT_EQ(s.speedUnit, c.unit);
    }
}

TEST(Regional, SpeedsInEitherUnit)
{
    // Speeds are cut, not rounded: 57.9 shows 57, and 100 km/h, about 62.14 mph, shows 62.
    // 160.9344 km/h is exactly 100 mph, so the conversion must not land just below it. NaN gives 0
    // and 1e300 stops at the largest int, as a plain cast of either would be undefined.
    const struct {
        double kmh;
        SpeedUnit unit;
        int shown;
    } cases[] = {
        {57.9, SpeedUnit::Kmh, 57},        {100, SpeedUnit::Mph, 62},
        {160.9344, SpeedUnit::Mph, 100},   {0.5, SpeedUnit::Mph, 0},
        {std::nan(""), SpeedUnit::Mph, 0}, {1e300, SpeedUnit::Kmh, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeSpeed(c.kmh, c.unit), c.shown) << c.kmh;
    EXPECT_EQ(SpeedUnitText(SpeedUnit::Kmh), "km/h");
    EXPECT_EQ(SpeedUnitText(SpeedUnit::Mph), "mph");
    EXPECT_EQ(SpeedUnitOf(QLocale::MetricSystem), SpeedUnit::Kmh);
    EXPECT_EQ(SpeedUnitOf(QLocale::ImperialUSSystem), SpeedUnit::Mph);
    EXPECT_EQ(SpeedUnitOf(QLocale::ImperialUKSystem), SpeedUnit::Mph);
}

// The desktop of this run: the zone the tests pin, and the unit of the session's language
// (the runs in other languages set it).
TEST(Regional, TheDesktopsZoneAndUnit)
{
    EXPECT_EQ(DesktopUtcOffsetMinutes(), 9 * 60) << "the tests run with TZ=Asia/Seoul";
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const std::string locale =
        std::getenv("TOVRA_TEST_LOCALE") ? std::getenv("TOVRA_TEST_LOCALE") : "";
    // rfind from position 0 matches only at the start, so en_US.UTF-8 counts as en_US.
    const bool miles = locale.rfind("en_US", 0) == 0 || locale.rfind("en_GB", 0) == 0;
    EXPECT_EQ(SpeedUnitOf(QLocale::system().measurementSystem()),
              miles ? SpeedUnit::Mph : SpeedUnit::Kmh)
        << locale;
}

} // namespace
} // namespace tovra
