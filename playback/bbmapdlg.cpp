#include "playback/bbmapdlg.h"

#include "playback/connectivity.h"
#include "playback/tilescheme.h"
#include "res/resources.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.map=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcMap, "tovra.map", QtCriticalMsg)
}
namespace
{

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

// The web view's own profile: kept on disk under the cache folder when there is one, else
// nothing is kept beyond the run.
QWebEngineProfile* MakeProfile(const QString& cacheFolder, QObject* parent)
{
    if (cacheFolder.isEmpty())
        return new QWebEngineProfile(parent);
    auto* profile = new QWebEngineProfile(QStringLiteral("map"), parent);
    profile->setPersistentStoragePath(cacheFolder + "storage");
    profile->setCachePath(cacheFolder + "cache");
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(BBMapDlg::kKeptBytes);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

} // namespace

BBMapDlg::BBMapDlg(const QString& programFolder, QWidget* parent)
    : BBMapDlg(programFolder, MapSources{}, parent)
{
}

BBMapDlg::BBMapDlg(const QString& programFolder, const MapSources& sources, QWidget* parent)
    : QWidget(parent), m_folder(programFolder), m_cacheFolder(WithSlash(sources.cacheFolder)),
      m_onlineTiles(sources.onlineTiles), m_profile(MakeProfile(m_cacheFolder, this)),
      m_browser(new QWebEngineView(this))
{
    if (!sources.tileFile.isEmpty()) {
        m_tiles = std::make_unique<TileFile>();
        m_tileStatus = m_tiles->Open(sources.tileFile);
        if (m_tileStatus == TileFileStatus::Ok && !IsTileSchemeRegistered())
            m_tileStatus = TileFileStatus::Unreadable;
        if (m_tileStatus == TileFileStatus::Ok) {
            m_tileHandler = new TileSchemeHandler(*m_tiles, m_profile);
            m_profile->installUrlSchemeHandler(kTileScheme, m_tileHandler);
        } else {
            qCWarning(lcMap, "tile file not used (%d): %s ", static_cast<int>(m_tileStatus),
                      qPrintable(sources.tileFile));
            m_tiles.reset();
        }
    }
    auto* page = new QWebEnginePage(m_profile, m_browser);
    m_browser->setPage(page);
    m_browser->setObjectName(QString::number(IDC_BROWSER));
    page->setBackgroundColor(QColor(22, 24, 25));
    // The map pages are local files; without this the web engine refuses them every tile
    // from the online source, from the kept tiles and from the viewer's scheme.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->setGeometry(0, 0, 238, 170);
    m_browser->show();
    ShowMapPage(kMapPageMap);
}

BBMapDlg::~BBMapDlg()
{
    // The page must go before its profile, and the profile (with the scheme handler) before
    // the map file it reads.
    delete m_browser;
    m_browser = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

QString BBMapDlg::PageFile(int code)
{
    switch (code) {
    case kMapPageNotConnected:
        return QStringLiteral("mapNotConect.htm");
    case kMapPageNoGpsData:
        return QStringLiteral("mapNoGPSData.htm");
    default:
        return QStringLiteral("map.htm");
    }
}

bool BBMapDlg::HasKeptTiles() const
{
    if (m_cacheFolder.isEmpty())
        return false;
    // The cache keeps each entry in a file of its own beside a few index files.
    QDirIterator it(m_cacheFolder + "cache", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (it.fileInfo().size() > 0 && !name.startsWith(QLatin1String("index")) &&
            name != QLatin1String("the-real-index"))
            return true;
    }
    return false;
}

MapSource BBMapDlg::AvailableSource() const
{
    if (m_tiles)
        return MapSource::File;
    if (IsOnline())
        return MapSource::Online;
    if (HasKeptTiles())
        return MapSource::Kept;
    return MapSource::None;
}

QUrl BBMapDlg::PageUrl(int code, MapSource source) const
{
    QUrl url = QUrl::fromLocalFile(m_folder + "TOVRA_gps/" + PageFile(code));
    // The pages speak Korean unless told to speak English.
    const bool english = SkinLanguage() == QLatin1String("en");
    if (PageFile(code) != PageFile(kMapPageMap)) {
        if (english)
            url.setQuery(QStringLiteral("lang=en"));
        return url;
    }
    // The page reads where its tiles come from in its query; every value is a plain number
    // or the tile address template, each encoded by QUrlQuery.
    QUrlQuery query;
    if (source == MapSource::File) {
        query.addQueryItem("source", "file");
        query.addQueryItem("minzoom", QString::number(m_tiles->minZoom()));
        query.addQueryItem("maxzoom", QString::number(m_tiles->maxZoom()));
        query.addQueryItem("lat", QString::number(m_tiles->centerLatitude(), 'f', 6));
        query.addQueryItem("lng", QString::number(m_tiles->centerLongitude(), 'f', 6));
        query.addQueryItem("zoom", QString::number(m_tiles->centerZoom()));
    } else {
        if (source == MapSource::Kept)
            query.addQueryItem("source", "kept");
        if (!m_onlineTiles.isEmpty())
            query.addQueryItem("tiles", QString::fromUtf8(QUrl::toPercentEncoding(m_onlineTiles)));
    }
    if (english)
        query.addQueryItem("lang", "en");
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

void BBMapDlg::ShowMapPage(int code)
{
    MapSource source = AvailableSource();
    if (source == MapSource::None)
        code = kMapPageNotConnected;
    if (PageFile(code) != PageFile(kMapPageMap))
        source = MapSource::None;
    // The map page is loaded again when its tile source changes, for example when the
    // connection drops and the kept tiles take over.
    if (code == m_page && source == m_source)
        return;
    m_page = code;
    m_source = source;
    ++m_navigations;
    m_browser->load(PageUrl(code, source));
}

void BBMapDlg::CallDrawCurrent(const QString& latitude, const QString& longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    // The two texts travel as JSON strings, so nothing in them can change the script.
    const QString args = QString::fromUtf8(
        QJsonDocument(QJsonArray{latitude, longitude}).toJson(QJsonDocument::Compact));
    m_browser->page()->runJavaScript("(function(a){ if (typeof window.DrawCurrent === 'function') "
                                     "window.DrawCurrent(a[0], a[1]); })(" +
                                     args + ");");
}

void BBMapDlg::FitBrowser()
{
    m_browser->setGeometry(0, 0, width(), height());
    m_browser->show();
}

void BBMapDlg::RefreshMap()
{
    m_browser->reload();
}

} // namespace tovra
