#include "playback/bbmapdlg.h"

#include "playback/connectivity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tovra
{

BBMapDlg::BBMapDlg(const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_folder(programFolder), m_browser(new QWebEngineView(this))
{
    m_browser->setObjectName(QString::number(IDC_BROWSER));
    m_browser->page()->setBackgroundColor(QColor(22, 24, 25));
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->setGeometry(0, 0, 238, 170);
    m_browser->show();
    ShowMapPage(kMapPageMap);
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

void BBMapDlg::ShowMapPage(int code)
{
    if (!IsOnline())
        code = kMapPageNotConnected;
    if (code == m_page)
        return;
    m_page = code;
    ++m_navigations;
    m_browser->load(QUrl::fromLocalFile(m_folder + "TOVRA_gps/" + PageFile(code)));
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
