// The day's route on the map: the GPS tracks of every recording of the chosen date, drawn
// by the map page's route script (dimmed, the open recording's route strong), handed to
// the page again whenever it loads, and the page's word that the user clicked a route.
// UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWebEngineView;

namespace tovra
{

struct RoutePoint {
    double latitude = 0;  // decimal degrees
    double longitude = 0; // decimal degrees
    double seconds = 0;   // from the recording's start
};

struct DayRouteTrack {
    QString name; // the recording's name
    std::vector<RoutePoint> points;
};

// The script call that draws the routes, with every text passed as JSON data.
QString DayRouteScript(const std::vector<DayRouteTrack>& routes, const QString& openName);

class DayRouteFeed : public QObject
{
    Q_OBJECT
public:
    explicit DayRouteFeed(QWebEngineView* view, QObject* parent = nullptr);

    // The routes of the day (empty to clear) and the open recording among them.
    void SetRoutes(std::vector<DayRouteTrack> routes);
    void SetOpenRecording(const QString& name);
    const std::vector<DayRouteTrack>& routes() const { return m_routes; }
    const QString& openRecording() const { return m_open; }

Q_SIGNALS:
    // The user clicked a point of a route: that recording, that many seconds in.
    void routeClicked(const QString& name, double seconds);

private:
    void Push();
    void OnTitleChanged(const QString& title);

    QPointer<QWebEngineView> m_view;
    std::vector<DayRouteTrack> m_routes;
    QString m_open;
};

} // namespace tovra
