/*
 * Builds an empty menu and styles it through its own style sheet, leaving the owner's look
 * unchanged.
 */
#include "skin/skinmenu.h"

#include <QMenu>

namespace tovra
{

QMenu* NewSkinMenu(QWidget* owner)
{
    auto* menu = new QMenu(owner);
    // The disabled rule must follow the selected one: where both match, the later colour wins and
    // the text stays grey.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: #22262a; color: #e0e0e0; border: 1px solid #4a5058; }"
                       "QMenu::item { padding: 5px 18px; }"
                       "QMenu::item:selected { background: #737ba5; color: #ffffff; }"
                       "QMenu::item:disabled { color: #70757a; }"
                       "QMenu::separator { height: 1px; background: #4a5058; margin: 3px 6px; }"));
    return menu;
}

} // namespace tovra
