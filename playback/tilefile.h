// A map file the user brings: raster tiles (PNG or JPEG) in an SQLite database with the
// usual "tiles" and "metadata" tables. Tiles are addressed as the map pages address them
// (zoom, column, row counted from the top); the file counts its rows from the bottom.
// Used on the UI thread only; the database connection belongs to the object.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tovra
{

enum class TileFileStatus {
    None,       // no file named
    Ok,         // opened and checked
    Missing,    // no file at that path
    Unreadable, // a file that cannot be opened for reading (permissions, a folder)
    Malformed,  // not SQLite, no tiles table, or a tile that is not a PNG or JPEG picture
};

class TileFile
{
public:
    struct Bounds {
        double west = -180, south = -85.0511, east = 180, north = 85.0511;
    };

    TileFile() = default;
    ~TileFile();
    TileFile(const TileFile&) = delete;
    TileFile& operator=(const TileFile&) = delete;

    // Opens the file read-only and checks it: the tiles table with its four columns, and the
    // first stored tile a picture. Answers the status; only Ok leaves the file open.
    TileFileStatus Open(const QString& path);
    bool isOpen() const { return !m_connection.isEmpty(); }
    const QString& path() const { return m_path; }

    int minZoom() const { return m_minZoom; }
    int maxZoom() const { return m_maxZoom; }
    const Bounds& bounds() const { return m_bounds; }
    // The view to start with: metadata "center" (longitude, latitude, zoom), else the middle
    // of the bounds at the lowest zoom that has tiles.
    double centerLatitude() const { return m_centerLat; }
    double centerLongitude() const { return m_centerLng; }
    int centerZoom() const { return m_centerZoom; }

    // The stored picture of a tile, or nothing when the file has none there or what it holds
    // is not a PNG or JPEG picture.
    std::optional<QByteArray> Tile(int zoom, int column, int row) const;

    // "image/png" or "image/jpeg" for a picture's bytes, empty for anything else.
    static QByteArray PictureType(const QByteArray& bytes);

private:
    void Close();
    void ReadMetadata();

    QString m_connection;
    QString m_path;
    int m_minZoom = 0;
    int m_maxZoom = 0;
    Bounds m_bounds;
    double m_centerLat = 0;
    double m_centerLng = 0;
    int m_centerZoom = 0;
};

// The tile file kept in the viewer's settings file (section "Map", key "TileFile"); other
// sections of the file are left as they are. An empty path forgets the file.
QString ReadTileFileSetting(const QString& settingsPath);
bool WriteTileFileSetting(const QString& settingsPath, const QString& tileFile);

} // namespace tovra
