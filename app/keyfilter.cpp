#include "app/keyfilter.h"

#include "skin/keymap.h"
#include "skin/privatemessage.h"

#include <QKeyEvent>

namespace tovra
{

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const KeyBinding* binding = FindKey(key->key(), key->modifiers());
    if (binding && binding->action == KeyAction::Swallowed)
        return true;
    // A key event reaches the top-level window first and is then handed down to the focus
    // widget and its parents; acting at the window alone gives one message per release.
    if (type == QEvent::KeyRelease && watched->isWindowType() && !key->isAutoRepeat()) {
        if (binding && binding->message)
            PostPrivateMessage(m_mainWindow, binding->message);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovra
