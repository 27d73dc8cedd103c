/*
 * Checks the key bindings from three sides: sample presses go through FindKey, each entry of
 * KeyBindings() is looked up again by its key and its message, and the rows of KeyTableRows() are
 * compared with a full expected list. The second check walks the real table, so a new binding is
 * covered without a new sample, while a new row has to be added to the expected list. The tests
 * share only constant data, so their order does not matter.
 */
#include "skin/keymap.h"
#include "skin/keytable.h"
#include "skin/privatemessage.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tovra
{
namespace
{

struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    KeyAction action; // None with found false: no binding at all
    bool found;
    unsigned message;
    bool windowKey;
};

const Press kPresses[] = {
    // The window's keys act whatever else is held.
    {Qt::Key_Space, Qt::NoModifier, KeyAction::PlayPause, true, WM_KEY_SPACE, true},
    {Qt::Key_Space, Qt::ShiftModifier, KeyAction::PlayPause, true, WM_KEY_SPACE, true},
    {Qt::Key_Escape, Qt::AltModifier, KeyAction::LeaveFullScreen, true, WM_KEY_ESC, true},
    {Qt::Key_PageDown, Qt::ControlModifier, KeyAction::Maximise, true, WM_KEY_PGDN, true},
    {Qt::Key_Left, Qt::NoModifier, KeyAction::Previous, true, WM_KEY_LEFT, true},
    // Kept from the controls, with nothing to do.
    {Qt::Key_Return, Qt::NoModifier, KeyAction::None, true, 0, true},
    {Qt::Key_Backtab, Qt::ShiftModifier, KeyAction::None, true, 0, true},
    {Qt::Key_Up, Qt::NoModifier, KeyAction::None, true, 0, true},
    // The review keys act only alone; '?' comes shifted.
    {Qt::Key_S, Qt::NoModifier, KeyAction::SaveStills, true, 0, false},
    {Qt::Key_S, Qt::ControlModifier, KeyAction::None, false, 0, false},
    {Qt::Key_BracketRight, Qt::ShiftModifier, KeyAction::None, false, 0, false},
    {Qt::Key_Question, Qt::ShiftModifier, KeyAction::KeyTable, true, 0, false},
    {Qt::Key_F1, Qt::ControlModifier, KeyAction::KeyTable, true, 0, false},
    // Alt+F4 is swallowed with any other modifier; F4 alone is nobody's.
    {Qt::Key_F4, Qt::AltModifier, KeyAction::Swallowed, true, 0, false},
    {Qt::Key_F4, Qt::AltModifier | Qt::ControlModifier, KeyAction::Swallowed, true, 0, false},
    {Qt::Key_F4, Qt::NoModifier, KeyAction::None, false, 0, false},
    {Qt::Key_A, Qt::NoModifier, KeyAction::None, false, 0, false},
};

TEST(KeyMap, EachKeyWithItsModifiersFindsItsBinding)
{
    for (const Press& p : kPresses) {
        const KeyBinding* b = FindKey(p.key, p.modifiers);
        // Compares only whether a binding exists. A mismatch ends the whole test here, so a null b
        // past this line is an expected miss, as for Ctrl+S.
        ASSERT_EQ(b != nullptr, p.found) << p.key << " " << p.modifiers.toInt();
        if (!b)
            continue;
        EXPECT_EQ(b->action, p.action) << p.key;
        EXPECT_EQ(b->message, p.message) << p.key;
        EXPECT_EQ(b->windowKey, p.windowKey) << p.key;
    }
}

TEST(KeyMap, NoBindingIsHiddenBehindAnEarlierOneAndEachMessageFindsItsKey)
{
    for (const KeyBinding& b : KeyBindings()) {
        const Qt::KeyboardModifiers held =
            b.modifiers == KeyModifiers::Alt ? Qt::AltModifier : Qt::NoModifier;
        // Addresses are compared, not contents, so an earlier entry that answers the same key
        // fails even if it looks alike.
        EXPECT_EQ(FindKey(b.key, held), &b) << b.key;
        if (b.message) {
            // Two bindings with one message would fail here, since a lookup can return only one of
            // them.
            EXPECT_EQ(FindKeyMessage(b.message), &b) << b.message;
        }
    }
    // The loop above cannot notice a binding that was removed, so the messages that must have a
    // key are named.
    for (unsigned message :
         {WM_KEY_ESC, WM_KEY_SPACE, WM_KEY_LEFT, WM_KEY_RIGHT, WM_KEY_PGUP, WM_KEY_PGDN})
        EXPECT_NE(FindKeyMessage(message), nullptr) << message;
    // 0 marks a binding without a message, such as S, and must not find the first of those.
    EXPECT_EQ(FindKeyMessage(0), nullptr);
    EXPECT_EQ(FindKeyMessage(WM_DRIVE_NOTIFY), nullptr);
}

TEST(KeyMap, KeysSharingARowAreListedOnceAndUnlistedKeysMakeNoRow)
{
    QStringList keys;
    for (const KeyTableRow& row : KeyTableRows()) {
        keys << row.keys;
        EXPECT_FALSE(row.what.isEmpty()) << row.keys.toStdString();
    }
    // Order and grouping count too. Return, Backtab, Up and Alt+F4 have bindings but must not
    // appear.
    EXPECT_EQ(keys, QStringList({"F1, ?", "Space", "←, →", "Page Up", "Page Down", "Esc", "[ , ]",
                                 "\\", ". , ,", "S", "M", "I , O , E", "B , Delete"}));
}

} // namespace
} // namespace tovra
