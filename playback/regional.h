// Where the user lives: the camera clock's offset from UTC (the recordings' names and the
// dates shown are on that clock, the GPS sentences and the track files on UTC) and the unit
// speeds are shown in. Both follow the desktop (its time zone, its measurement system) and
// can be set in mirror.ini: [Camera] UtcOffsetMinutes and [UI] SpeedUnit=kmh|mph; the
// command line's offset goes over both. Plain functions; the settings are read on the UI
// thread at start.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace tovra
{

enum class SpeedUnit {
    Kmh,
    Mph,
};

struct RegionalSettings {
    // Minutes east of UTC: the user's offset when cameraUtcOffsetSet, else the desktop's,
    // which a recording's own GPS fixes go over (playback/cameratime.h).
    int cameraUtcOffsetMinutes = 9 * 60;
    bool cameraUtcOffsetSet = false;
    SpeedUnit speedUnit = SpeedUnit::Kmh;
};

// The desktop's own zone's offset from UTC now, in minutes.
int DesktopUtcOffsetMinutes();
// mph where miles are the measure (the US and the UK's imperial system), km/h elsewhere.
SpeedUnit SpeedUnitOf(QLocale::MeasurementSystem system);

// "UtcOffsetMinutes" as written: a whole number of minutes within base::kMaxUtcOffsetMinutes
// of UTC; else no value.
std::optional<int> ParseUtcOffsetMinutes(const QString& text);
// "kmh" or "mph" (any case); else no value.
std::optional<SpeedUnit> ParseSpeedUnit(const QString& text);

// The settings of mirror.ini at iniPath over the desktop's (a missing file, key or a value
// that cannot be read leaves the desktop's), with the command line's offset over both.
RegionalSettings ReadRegionalSettings(const QString& iniPath, std::optional<int> offsetOption,
                                      int desktopOffsetMinutes, SpeedUnit desktopUnit);

// A speed in km/h in the unit, cut to a whole number (a speed that is not a number is 0).
int WholeSpeed(double kmh, SpeedUnit unit);
// "km/h" or "mph".
QString SpeedUnitText(SpeedUnit unit);

} // namespace tovra
