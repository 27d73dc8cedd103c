// The map panel: a web view showing one of the map pages beside the program, and the
// bridge that hands the current position to the page's DrawCurrent function. UI thread.
#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;

namespace tovra
{

enum MapPage : int {
    kMapPageMap = 1,
    kMapPageNotConnected = 2,
    kMapPageNoGpsData = 3,
};

class BBMapDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IDC_BROWSER = 1005;

    // programFolder ends with '/'; the pages are in its folder "TOVRA_gps".
    explicit BBMapDlg(const QString& programFolder, QWidget* parent = nullptr);

    // Shows a page unless the same page is shown already; offline always gives page 2.
    void ShowMapPage(int code);
    // Calls DrawCurrent(latitude, longitude) in the page, if it has one.
    void CallDrawCurrent(const QString& latitude, const QString& longitude);
    void FitBrowser();
    void RefreshMap();

    int shownPage() const { return m_page; }
    int navigations() const { return m_navigations; }
    const QString& lastLatitude() const { return m_latitude; }
    const QString& lastLongitude() const { return m_longitude; }
    QWebEngineView* browser() const { return m_browser; }
    static QString PageFile(int code);

private:
    QString m_folder;
    QWebEngineView* m_browser;
    int m_page = 0;
    int m_navigations = 0;
    QString m_latitude;
    QString m_longitude;
};

} // namespace tovra
