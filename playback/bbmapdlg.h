// The map panel: a web view showing one of the map pages beside the program, and the
// bridge that hands the current position to the page's DrawCurrent function. UI thread.
//
// The map page takes its tiles from one of three sources: the user's map file (through the
// viewer's own URL scheme, online or not), the online tile source, or, offline, the tiles the
// web view kept on disk from earlier views. With none of them the offline page is shown.
#pragma once

#include "playback/tilefile.h"

#include <QString>
#include <QWidget>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace tovra
{

class TileSchemeHandler;

enum MapPage : int {
    kMapPageMap = 1,
    kMapPageNotConnected = 2,
    kMapPageNoGpsData = 3,
};

enum class MapSource {
    None,   // no page with tiles shown
    Online, // the online tile source
    Kept,   // offline: the tiles the web view kept from earlier views
    File,   // the user's map file
};

struct MapSources {
    QString tileFile;    // the user's map file; empty for none
    QString cacheFolder; // where the web view keeps what it has shown; empty keeps nothing
    QString onlineTiles; // the online tile address ({z}/{x}/{y}); empty for the page's own
};

class BBMapDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IDC_BROWSER = 1005;
    // What the web view may keep on disk; the oldest entries go first beyond it.
    static constexpr int kKeptBytes = 256 * 1024 * 1024;

    // programFolder ends with '/'; the pages are in its folder "TOVRA_gps".
    explicit BBMapDlg(const QString& programFolder, QWidget* parent = nullptr);
    BBMapDlg(const QString& programFolder, const MapSources& sources, QWidget* parent = nullptr);
    ~BBMapDlg() override;

    // Shows a page unless the same page is shown already. Offline, page 2 replaces any page
    // unless the map file or tiles kept from earlier views can draw the map.
    void ShowMapPage(int code);
    // Calls DrawCurrent(latitude, longitude) in the page, if it has one.
    void CallDrawCurrent(const QString& latitude, const QString& longitude);
    void FitBrowser();
    void RefreshMap();

    int shownPage() const { return m_page; }
    MapSource shownSource() const { return m_source; }
    int navigations() const { return m_navigations; }
    const QString& lastLatitude() const { return m_latitude; }
    const QString& lastLongitude() const { return m_longitude; }
    QWebEngineView* browser() const { return m_browser; }
    static QString PageFile(int code);

    // How opening the map file went; anything but None and Ok means the file is not used.
    TileFileStatus tileFileStatus() const { return m_tileStatus; }
    const TileSchemeHandler* tileHandler() const { return m_tileHandler; }
    // Whether the web view holds tiles from earlier views on disk.
    bool HasKeptTiles() const;

private:
    MapSource AvailableSource() const;
    QUrl PageUrl(int code, MapSource source) const;

    QString m_folder;
    QString m_cacheFolder;
    QString m_onlineTiles;
    QWebEngineProfile* m_profile;
    QWebEngineView* m_browser;
    std::unique_ptr<TileFile> m_tiles;
    TileFileStatus m_tileStatus = TileFileStatus::None;
    TileSchemeHandler* m_tileHandler = nullptr;
    int m_page = 0;
    MapSource m_source = MapSource::None;
    int m_navigations = 0;
    QString m_latitude;
    QString m_longitude;
};

} // namespace tovra
