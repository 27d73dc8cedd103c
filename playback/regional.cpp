/*
 * Builds the regional settings in layers: the desktop's values, then each ini value that parses,
 * then the command line's offset. The parsers answer no value for text they refuse, so a bad key
 * leaves the layer below in place. The desktop's values come in as arguments, and the remaining
 * functions turn a speed into the number and label shown.
 */
#include "playback/regional.h"

#include "base/cameraclock.h"

#include <QDateTime>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovra
{
namespace
{

constexpr double kKmPerMile = 1.609344;

// A value with a comma comes back from the ini reader as a list; its text is the whole
// value again, so that it is refused rather than cut.
QString IniText(const QSettings& ini, const QString& key)
{
    const QVariant raw = ini.value(key);
    return raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(',') : raw.toString();
}

} // namespace

int DesktopUtcOffsetMinutes()
{
    // Qt answers in seconds and includes any daylight saving in force now.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

SpeedUnit SpeedUnitOf(QLocale::MeasurementSystem system)
{
    return system == QLocale::ImperialUSSystem || system == QLocale::ImperialUKSystem
               ? SpeedUnit::Mph
               : SpeedUnit::Kmh;
}

std::optional<int> ParseUtcOffsetMinutes(const QString& text)
{
    bool ok = false;
    // QString::toInt reads the same digits in every language.
    const int minutes = text.trimmed().toInt(&ok);
    if (!ok || std::abs(minutes) > base::kMaxUtcOffsetMinutes)
        return std::nullopt;
    return minutes;
}

std::optional<SpeedUnit> ParseSpeedUnit(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("kmh"))
        return SpeedUnit::Kmh;
    if (t == QLatin1String("mph"))
        return SpeedUnit::Mph;
    return std::nullopt;
}

RegionalSettings ReadRegionalSettings(const QString& iniPath, std::optional<int> offsetOption,
                                      int desktopOffsetMinutes, SpeedUnit desktopUnit)
{
    RegionalSettings s;
    s.cameraUtcOffsetMinutes = desktopOffsetMinutes;
    s.speedUnit = desktopUnit;
    if (!iniPath.isEmpty()) {
        const QSettings ini(iniPath, QSettings::IniFormat);
        if (const auto offset = ParseUtcOffsetMinutes(IniText(ini, "Camera/UtcOffsetMinutes"))) {
            s.cameraUtcOffsetMinutes = *offset;
            // Set even when the number equals the desktop's: the flag alone marks a user's choice.
            s.cameraUtcOffsetSet = true;
        }
        if (const auto unit = ParseSpeedUnit(IniText(ini, "UI/SpeedUnit")))
            s.speedUnit = *unit;
    }
    // Tests for presence, not value, so an offset of 0 (UTC) counts as given.
    if (offsetOption) {
        s.cameraUtcOffsetMinutes = *offsetOption;
        s.cameraUtcOffsetSet = true;
    }
    return s;
}

int WholeSpeed(double kmh, SpeedUnit unit)
{
    // 100 km/h is 62.137 mph, which the cast below cuts to 62.
    const double v = unit == SpeedUnit::Mph ? kmh / kKmPerMile : kmh;
    if (!std::isfinite(v))
        return 0;
    // Converting a double beyond int's range is undefined, so the speed is clamped first; NaN
    // would pass through the clamp and has to be gone by here.
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, lo, hi));
}

QString SpeedUnitText(SpeedUnit unit)
{
    return unit == SpeedUnit::Mph ? QStringLiteral("mph") : QStringLiteral("km/h");
}

} // namespace tovra
