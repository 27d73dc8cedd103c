#include "playback/tilescheme.h"

#include "playback/tilefile.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tovra
{

void RegisterTileScheme()
{
    if (IsTileSchemeRegistered())
        return;
    QWebEngineUrlScheme scheme(kTileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The map pages may read the tiles as pictures and with fetch; what the scheme serves
    // reaches nothing else.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool IsTileSchemeRegistered()
{
    return QWebEngineUrlScheme::schemeByName(kTileScheme).name() == kTileScheme;
}

TileSchemeHandler::TileSchemeHandler(const TileFile& file, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_file(file)
{
}

void TileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // Path "/z/x/y", optionally with a picture extension on y.
    QString path = job->requestUrl().path();
    if (m_requested.size() >= 512)
        m_requested.removeFirst(); // a record for the tests, not a log of the whole session
    m_requested << path.mid(1);
    const QStringList parts = path.mid(1).split('/');
    int zxy[3] = {-1, -1, -1};
    bool ok = parts.size() == 3 && job->requestMethod() == "GET";
    for (int i = 0; ok && i < 3; ++i) {
        QString part = parts[i];
        if (i == 2)
            part = part.section('.', 0, 0);
        zxy[i] = part.toInt(&ok);
    }
    if (!ok) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    const std::optional<QByteArray> tile = m_file.Tile(zxy[0], zxy[1], zxy[2]);
    if (!tile) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(*tile);
    body->open(QIODevice::ReadOnly);
    ++m_served;
    job->reply(TileFile::PictureType(*tile), body);
}

} // namespace tovra
