// The viewer's right-click menus, drawn in the skin's dark colours.
//
// Threads: UI thread.
#pragma once

class QMenu;
class QWidget;

namespace tovra
{

// A new, empty menu owned by owner; the caller shows it and deletes it when done.
QMenu* NewSkinMenu(QWidget* owner);

} // namespace tovra
