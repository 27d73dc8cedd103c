/*
 * Opens a raster tile database read-only, checks it and answers tile pictures from it; the path
 * chosen is kept in an INI file. Open drops the former connection, tests the new file on a fresh
 * one and keeps that connection's name only when the checks pass. That name is the object's open
 * state, which Tile and ReadMetadata need. The zoom range is read before the metadata because the
 * starting zoom is clamped to it.
 */
#include "playback/tilefile.h"

#include "playback/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.map=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcMap, "tovra.map", QtCriticalMsg)
}
namespace
{

constexpr int kDeepestZoom = 30;

QString NextConnectionName()
{
    // Qt finds connections by name across the process, and adding a name in use replaces the
    // earlier connection. A number used once keeps two open objects apart: the first gets
    // tovra-tile-file-1, the next tovra-tile-file-2.
    static int counter = 0;
    return QStringLiteral("tovra-tile-file-%1").arg(++counter);
}

std::optional<double> Number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

TileFile::~TileFile()
{
    Close();
}

void TileFile::Close()
{
    if (m_connection.isEmpty())
        return;
    // The temporary connection object ends with this statement, so it no longer holds the
    // connection when removeDatabase runs. The false keeps a closed connection from being opened
    // just to close it.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

TileFileStatus TileFile::Open(const QString& path)
{
    Close();
    m_path = path;
    if (path.isEmpty())
        return TileFileStatus::None;
    const QFileInfo info(path);
    if (!info.exists())
        return TileFileStatus::Missing;
    QFile probe(path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
        return TileFileStatus::Unreadable;
    probe.close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        qCWarning(lcMap, "no SQLite driver for the tile file ");
        return TileFileStatus::Unreadable;
    }

    const QString name = NextConnectionName();
    // The block destroys db and both queries before removeDatabase below, which needs a connection
    // no longer in use. The name outlives the block, and database(name) opens the connection
    // again.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // A file that is not SQLite, or has no tiles table with these columns, fails here.
            QSqlQuery first(db);
            // next() fails on an empty tiles table, so a database without a single tile is
            // Malformed.
            ok = first.exec(QStringLiteral(
                     "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 1")) &&
                 first.next() && !PictureType(first.value(3).toByteArray()).isEmpty();
            QSqlQuery range(db);
            if (ok &&
                range.exec(QStringLiteral("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles")) &&
                range.next()) {
                m_minZoom = std::clamp(range.value(0).toInt(), 0, kDeepestZoom);
                // The lower limit is the minimum just set, so the range cannot turn round: stored
                // zooms 3 to 35 give 3 to 30.
                m_maxZoom = std::clamp(range.value(1).toInt(), m_minZoom, kDeepestZoom);
            }
        }
        db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        return TileFileStatus::Malformed;
    }
    m_connection = name;
    ReadMetadata();
    return TileFileStatus::Ok;
}

void TileFile::ReadMetadata()
{
    m_bounds = Bounds{};
    m_centerZoom = m_minZoom;
    bool haveCenter = false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The metadata table is optional; without it the whole world at the lowest zoom is shown.
    if (q.exec(QStringLiteral("SELECT name, value FROM metadata"))) {
        while (q.next()) {
            const QString key = q.value(0).toString().trimmed().toLower();
            const QStringList parts = q.value(1).toString().split(',');
            if (key == QLatin1String("bounds") && parts.size() == 4) {
                const auto w = Number(parts[0]), s = Number(parts[1]), e = Number(parts[2]),
                           n = Number(parts[3]);
                // Bounds with west not below east, such as 170 to -170, are passed over and the
                // default world stays.
                if (w && s && e && n && *w < *e && *s < *n)
                    m_bounds =
                        Bounds{std::clamp(*w, -180.0, 180.0), std::clamp(*s, -85.0511, 85.0511),
                               std::clamp(*e, -180.0, 180.0), std::clamp(*n, -85.0511, 85.0511)};
            } else if (key == QLatin1String("center") && parts.size() >= 2) {
                const auto lng = Number(parts[0]), lat = Number(parts[1]);
                if (lng && lat && std::fabs(*lat) <= 90 && std::fabs(*lng) <= 180) {
                    m_centerLng = *lng;
                    m_centerLat = *lat;
                    haveCenter = true;
                    // A fraction is cut off and the zoom held to the tiles' range: with zooms 5 to
                    // 12, 8.9 gives 8 and 14 gives 12.
                    if (parts.size() >= 3)
                        if (const auto z = Number(parts[2]))
                            m_centerZoom = std::clamp(static_cast<int>(*z), m_minZoom, m_maxZoom);
                }
            }
        }
    }
    // Done after the loop because the bounds row may follow the center row. Bounds of 5, 47, 15,
    // 55 give longitude 10 and latitude 51.
    if (!haveCenter) {
        m_centerLng = (m_bounds.west + m_bounds.east) / 2;
        m_centerLat = (m_bounds.south + m_bounds.north) / 2;
    }
}

std::optional<QByteArray> TileFile::Tile(int zoom, int column, int row) const
{
    if (m_connection.isEmpty() || zoom < 0 || zoom > kDeepestZoom)
        return std::nullopt;
    const qint64 count = qint64(1) << zoom;
    if (column < 0 || row < 0 || column >= count || row >= count)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND "
                             "tile_column = ? AND tile_row = ?"));
    q.addBindValue(zoom);
    q.addBindValue(column);
    // At zoom 3 count is 8, so the top row 0 is looked up as 7.
    q.addBindValue(count - 1 - row); // rows are stored counted from the bottom
    if (!q.exec() || !q.next())
        return std::nullopt;
    QByteArray bytes = q.value(0).toByteArray();
    if (PictureType(bytes).isEmpty())
        return std::nullopt;
    return bytes;
}

QByteArray TileFile::PictureType(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("image/png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("image/jpeg");
    return {};
}

QString ReadTileFileSetting(const QString& settingsPath)
{
    QSettings ini(settingsPath, QSettings::IniFormat);
    return ini.value(QStringLiteral("Map/TileFile")).toString();
}

bool WriteTileFileSetting(const QString& settingsPath, const QString& tileFile)
{
    return ChangeIniFile(settingsPath, [&tileFile](QSettings& ini) {
        // An empty path removes the key; a missing key reads back as an empty string, which Open
        // answers with None.
        if (tileFile.isEmpty())
            ini.remove(QStringLiteral("Map/TileFile"));
        else
            ini.setValue(QStringLiteral("Map/TileFile"), tileFile);
    });
}

} // namespace tovra
