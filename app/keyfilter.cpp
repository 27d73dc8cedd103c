#include "app/keyfilter.h"

#include "skin/privatemessage.h"

#include <QKeyEvent>

namespace tovra
{

unsigned KeyFilter::MessageForKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return WM_KEY_ESC;
    case Qt::Key_Space:
        return WM_KEY_SPACE;
    case Qt::Key_Left:
        return WM_KEY_LEFT;
    case Qt::Key_Right:
        return WM_KEY_RIGHT;
    case Qt::Key_PageUp:
        return WM_KEY_PGUP;
    case Qt::Key_PageDown:
        return WM_KEY_PGDN;
    default:
        return 0;
    }
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier))
        return true;
    // A key event reaches the top-level window first and is then handed down to the focus
    // widget and its parents; acting at the window alone gives one message per release.
    if (type == QEvent::KeyRelease && watched->isWindowType() && !key->isAutoRepeat()) {
        if (const unsigned message = MessageForKey(key->key()))
            PostPrivateMessage(m_mainWindow, message);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovra
