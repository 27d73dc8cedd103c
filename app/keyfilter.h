// The application's key filter: the release of a key that the key map gives a private
// message posts it to the main window (also while one of the viewer's dialogs has the
// focus), and a swallowed key (Alt+F4) is taken away on press and release.
// Installed on the application object; runs on the UI thread.
#pragma once

#include <QObject>
#include <QPointer>

namespace tovra
{

class KeyFilter : public QObject
{
public:
    explicit KeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    void setMainWindow(QObject* mainWindow) { m_mainWindow = mainWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> m_mainWindow;
};

} // namespace tovra
