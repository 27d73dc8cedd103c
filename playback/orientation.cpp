#include "playback/orientation.h"

#include "base/diagnostic.h"
#include "playback/inifile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace tovra
{
namespace
{

// The number at the start of the text, as a profile value is read: leading blanks, a sign,
// digits with a decimal point and an exponent; whatever follows is ignored ("1abc" reads
// 1, "abc" reads 0). The point is always '.', whatever the user's locale.
double LeadingNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

int ReadTruncated(QSettings& ini, const char* key)
{
    // A value with a comma comes back from the ini reader as a list; its text starts with
    // the first item.
    const QVariant raw = ini.value(QStringLiteral("Mirror/") + key);
    const QString text =
        raw.typeId() == QMetaType::QStringList ? raw.toStringList().value(0) : raw.toString();
    const double value = LeadingNumber(text);
    return std::isfinite(value) && std::fabs(value) < 2e9 ? static_cast<int>(value) : 0;
}

} // namespace

QString SettingsFilePath(const QString& settingsFolder)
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
        base::Diagnostic("경로가 다릅니다\n");
        return s;
    }
    QSettings ini(path, QSettings::IniFormat);
    s.m_Mirror_state = ReadTruncated(ini, "m_Mirror_state");
    s.m_Flip_state = ReadTruncated(ini, "m_Flip_state");
    return s;
}

bool SaveOrientation(const QString& path, const OrientationSettings& settings)
{
    return ChangeIniFile(path, [&settings](QSettings& ini) {
        ini.setValue("Mirror/m_Mirror_state", QString::number(settings.m_Mirror_state));
        ini.setValue("Mirror/m_Flip_state", QString::number(settings.m_Flip_state));
    });
}

int NextOrientationValue(int value)
{
    return value + 1 > 1 ? 0 : value + 1;
}

} // namespace tovra
