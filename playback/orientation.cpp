#include "playback/orientation.h"

#include <QFileInfo>
#include <QSettings>

#include <cmath>
#include <cstdio>

namespace tovra
{
namespace
{

int ReadTruncated(QSettings& ini, const char* key)
{
    bool ok = false;
    const double value = ini.value(QStringLiteral("Mirror/") + key).toString().toDouble(&ok);
    return ok && std::isfinite(value) && std::fabs(value) < 2e9 ? static_cast<int>(value) : 0;
}

} // namespace

QString OrientationPath(const QString& settingsFolder)
{
    QString folder = settingsFolder;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder + "mirror.ini";
}

OrientationSettings LoadOrientation(const QString& path)
{
    OrientationSettings s;
    if (!QFileInfo::exists(path)) {
        std::printf("경로가 다릅니다\n");
        return s;
    }
    QSettings ini(path, QSettings::IniFormat);
    s.m_Mirror_state = ReadTruncated(ini, "m_Mirror_state");
    s.m_Flip_state = ReadTruncated(ini, "m_Flip_state");
    return s;
}

bool SaveOrientation(const QString& path, const OrientationSettings& settings)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue("Mirror/m_Mirror_state", QString::number(settings.m_Mirror_state));
    ini.setValue("Mirror/m_Flip_state", QString::number(settings.m_Flip_state));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

int NextOrientationValue(int value)
{
    return value + 1 > 1 ? 0 : value + 1;
}

} // namespace tovra
