#include "playback/dayroute.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace tovra
{
namespace
{

// The page reports a click by setting its title to this prefix, the route's index, the
// seconds and a running count (so that two clicks on one point are two changes).
constexpr char kClickPrefix[] = "tovra-route:";
// The name of the page script that draws the routes on every load of the page.
constexpr char kDrawScriptName[] = "tovra-day-route";

} // namespace

QString DayRouteScript(const std::vector<DayRouteTrack>& routes, const QString& openName)
{
    QJsonArray list;
    for (const DayRouteTrack& r : routes) {
        QJsonArray points;
        for (const RoutePoint& p : r.points)
            points.append(QJsonArray{p.latitude, p.longitude, p.seconds});
        list.append(QJsonObject{{"name", r.name}, {"points", points}});
    }
    const QJsonObject data{{"routes", list}, {"open", openName}};
    return QStringLiteral("(function(d){ if (typeof window.DrawDayRoute === 'function') "
                          "window.DrawDayRoute(d.routes, d.open); })(") +
           QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)) +
           QStringLiteral(");");
}

DayRouteFeed::DayRouteFeed(QWebEngineView* view, QObject* parent) : QObject(parent), m_view(view)
{
    if (!view)
        return;
    // Every load of a page (a page change, the refresh after a layout) starts without the
    // routes: the page script Push installs draws them once the page has loaded, also
    // when loads overlap and a load's finish is never signalled.
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) { Push(); });
    connect(view->page(), &QWebEnginePage::titleChanged, this, &DayRouteFeed::OnTitleChanged);
}

void DayRouteFeed::SetRoutes(std::vector<DayRouteTrack> routes)
{
    m_routes = std::move(routes);
    Push();
}

void DayRouteFeed::SetOpenRecording(const QString& name)
{
    if (name == m_open)
        return;
    m_open = name;
    Push();
}

void DayRouteFeed::Push()
{
    if (!m_view)
        return;
    const QString source = DayRouteScript(m_routes, m_open);
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    for (const QWebEngineScript& old : scripts.find(QLatin1String(kDrawScriptName)))
        scripts.remove(old);
    QWebEngineScript draw;
    draw.setName(QLatin1String(kDrawScriptName));
    draw.setSourceCode(source);
    draw.setInjectionPoint(QWebEngineScript::Deferred);
    draw.setWorldId(QWebEngineScript::MainWorld); // the page's own DrawDayRoute
    draw.setRunsOnSubFrames(false);
    scripts.insert(draw);
    // The page shown now has loaded already.
    m_view->page()->runJavaScript(source);
}

void DayRouteFeed::OnTitleChanged(const QString& title)
{
    if (!title.startsWith(QLatin1String(kClickPrefix)))
        return;
    const QStringList f = title.mid(int(sizeof kClickPrefix) - 1).split(':');
    bool okIndex = false, okSeconds = false;
    const int index = f.value(0).toInt(&okIndex);
    const double seconds = f.value(1).toDouble(&okSeconds);
    if (!okIndex || !okSeconds || index < 0 || index >= int(m_routes.size()) || seconds < 0)
        return;
    Q_EMIT routeClicked(m_routes[size_t(index)].name, seconds);
}

} // namespace tovra
