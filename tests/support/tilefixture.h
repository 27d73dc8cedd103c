// Small map files made by the tests themselves with Qt's SQLite driver: a few tiles of known
// colours at zoom 1 (the whole world, four tiles) and zoom 2 (the four middle tiles only),
// and broken variants of the same file.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <vector>

namespace tovra::test
{

struct TestTile {
    int z, x, y; // as the map pages count them: row 0 at the top
    QColor colour;
    const char* format; // "PNG" or "JPEG"
};

// Zoom 1: the four quarters of the world. Zoom 2: the four tiles around latitude 0,
// longitude 0; the other twelve are missing on purpose.
inline const std::vector<TestTile>& KnownTiles()
{
    static const std::vector<TestTile> tiles = {
        {1, 0, 0, QColor(220, 30, 30), "PNG"},   {1, 1, 0, QColor(30, 200, 40), "PNG"},
        {1, 0, 1, QColor(30, 60, 230), "PNG"},   {1, 1, 1, QColor(240, 220, 20), "PNG"},
        {2, 1, 1, QColor(200, 40, 200), "JPEG"}, {2, 2, 1, QColor(20, 200, 210), "JPEG"},
        {2, 1, 2, QColor(250, 140, 0), "JPEG"},  {2, 2, 2, QColor(250, 250, 250), "JPEG"},
    };
    return tiles;
}

inline QByteArray TilePicture(const QColor& colour, const char* format)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

enum class TileFileFlaw {
    None,
    WrongTable,  // the tiles are in a table of another name
    NotAPicture, // a tile holds text instead of a picture
    NoTiles,     // the tiles table is there but empty
};

// Writes the known tiles, with the metadata a map file usually carries, in its own connection.
inline bool WriteTileFile(const QString& path, TileFileFlaw flaw = TileFileFlaw::None)
{
    const QString name = "test-writer-" + path;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            const QString table = flaw == TileFileFlaw::WrongTable ? "images" : "tiles";
            ok = q.exec("CREATE TABLE metadata (name text, value text)") &&
                 q.exec("CREATE TABLE " + table +
                        " (zoom_level integer, tile_column integer, tile_row integer, "
                        "tile_data blob)") &&
                 q.exec("INSERT INTO metadata VALUES ('name', 'test'), ('format', 'png'), "
                        "('minzoom', '1'), ('maxzoom', '2'), ('center', '0,0,1'), "
                        "('bounds', '-180,-85,180,85')");
            bool first = true;
            for (const TestTile& t : KnownTiles()) {
                if (!ok || flaw == TileFileFlaw::NoTiles)
                    break;
                q.prepare("INSERT INTO " + table + " VALUES (?, ?, ?, ?)");
                q.addBindValue(t.z);
                q.addBindValue(t.x);
                q.addBindValue((1 << t.z) - 1 - t.y); // rows are stored from the bottom
                q.addBindValue(flaw == TileFileFlaw::NotAPicture && first
                                   ? QByteArray("<svg>not a raster tile</svg>")
                                   : TilePicture(t.colour, t.format));
                ok = q.exec();
                first = false;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Whether two colours are alike, allowing for JPEG and scaling.
inline bool Near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace tovra::test
