// The viewer's keys in one table: for each key and its modifiers, what it does, which
// private message it posts to the main window (if any), whether the window keeps it from
// its controls, and the row it fills in the key table window. The application's key
// filter, the main window's filter and key handler, the review tools and the key table
// window all read this table; a new key is one more row here and one more case in the
// handler of its action.
// Plain data and lookups; any thread may read it (it is used on the UI thread).
#pragma once

#include <Qt>

class QEvent;
class QObject;

#include <span>

namespace tovra
{

enum class KeyAction {
    None,      // kept from the window's controls; does nothing itself
    Swallowed, // taken from everyone on press and release (Alt+F4 never closes the window)
    PlayPause, // the private messages of the main window
    Previous,
    Next,
    FullScreen,
    Maximise,
    LeaveFullScreen,
    KeyTable, // the review tools, acting on release at the main window
    Slower,
    Faster,
    NormalSpeed,
    FrameForward,
    FrameBack,
    SaveStills,
    NextMark,
    ClipIn,
    ClipOut,
    ClipWindow,
    BlurTool, // the blur tool, acting on release at the main window
    BlurDelete,
};

enum class KeyModifiers {
    Any,  // with or without modifiers
    None, // only without modifiers
    Alt,  // with Alt held (other modifiers may be held too)
};

struct KeyBinding {
    int key; // Qt::Key
    KeyModifiers modifiers;
    KeyAction action;
    unsigned message; // the private message its release posts to the main window, or 0
    bool windowKey;   // taken from the main window's controls on press and release
    const char* keys; // the keys as the key table prints them; null: the row above goes on
    const char* help; // what the row does (Korean, context "KeyTable"); null: not listed
};

std::span<const KeyBinding> KeyBindings();

// The binding a key with these modifiers matches, null when none.
const KeyBinding* FindKey(int key, Qt::KeyboardModifiers modifiers);
// The binding that posts the private message, null when none does.
const KeyBinding* FindKeyMessage(unsigned message);
// The binding of a key released at window (not one repeated while held down): how the
// window's tools take their keys. Null for any other event.
const KeyBinding* ReleasedKey(const QObject* watched, const QEvent* event, const QObject* window);

} // namespace tovra
