// The application's key filter: the release of Esc, Space, Left, Right, Page Up and Page
// Down posts the matching private message to the main window (also while one of the
// viewer's dialogs has the focus), and Alt+F4 is swallowed on press and release.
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

    // The private message for a released key, 0 for other keys.
    static unsigned MessageForKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> m_mainWindow;
};

} // namespace tovra
