// The mirror and flip settings of the second video channel, kept in mirror.ini (section
// "Mirror") in the settings folder.
#pragma once

#include <QString>

namespace tovra
{

struct OrientationSettings {
    int m_Mirror_state = 0;
    int m_Flip_state = 0;
};

// The viewer's whole settings file in the folder, mirror.ini: the orientation and the
// regional settings both live in it.
QString SettingsFilePath(const QString& settingsFolder);
// A missing file gives both 0; each value is read as a number and truncated ("1.7" is 1).
OrientationSettings LoadOrientation(const QString& path);
// Answers whether the file was written.
bool SaveOrientation(const QString& path, const OrientationSettings& settings);
// The next value of a setting when its button is pressed: 0 -> 1, anything else -> 0.
int NextOrientationValue(int value);

} // namespace tovra
