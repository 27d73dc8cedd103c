// The viewer's own URL scheme through which the map pages read the tiles of the user's map
// file: "tovra-tiles://file/{z}/{x}/{y}". No web server is involved; the web engine asks the
// handler on the UI thread.
#pragma once

#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

namespace tovra
{

class TileFile;

inline constexpr char kTileScheme[] = "tovra-tiles";

// Makes the scheme known to the web engine. Must run before the QApplication is created.
void RegisterTileScheme();
// Whether RegisterTileScheme ran in this process.
bool IsTileSchemeRegistered();

class TileSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    // The file must outlive the handler.
    explicit TileSchemeHandler(const TileFile& file, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // "z/x/y" of the tiles asked for lately, in order, and how many tiles were answered.
    const QStringList& requested() const { return m_requested; }
    int served() const { return m_served; }

private:
    const TileFile& m_file;
    QStringList m_requested;
    int m_served = 0;
};

} // namespace tovra
