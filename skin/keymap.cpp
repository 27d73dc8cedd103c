/*
 * Holds the key table and the lookups on it: by key and modifiers, by private message, and by a
 * key release at a given window. ReleasedKey filters the event and leaves the match to FindKey,
 * which tests the modifiers through Matches. The table is constant, so the pointers and the span
 * handed out stay valid for the whole run and nobody frees them. Nothing here acts on a key;
 * callers read the action, message and window flag from the binding.
 */
#include "skin/keymap.h"

#include "skin/privatemessage.h"

#include <QKeyEvent>
#include <QtGlobal>

#include <array>

namespace tovra
{
namespace
{

using A = KeyAction;
using M = KeyModifiers;

// In the order of the key table window. The window's keys act on release, whatever else is
// held; the review keys act only alone, so that a shortcut of the desktop passes by them.
// '?' is a shifted key on most keyboards, so it matches with any modifiers.
constexpr std::array kBindings{
    KeyBinding{Qt::Key_F1, M::Any, A::KeyTable, 0, false, "F1, ?",
               QT_TRANSLATE_NOOP("KeyTable", "이 키 목록")},
    KeyBinding{Qt::Key_Question, M::Any, A::KeyTable, 0, false, nullptr, nullptr},
    KeyBinding{Qt::Key_Space, M::Any, A::PlayPause, WM_KEY_SPACE, true, "Space",
               QT_TRANSLATE_NOOP("KeyTable", "재생 / 일시 정지")},
    KeyBinding{Qt::Key_Left, M::Any, A::Previous, WM_KEY_LEFT, true, "←, →",
               QT_TRANSLATE_NOOP("KeyTable", "이전 / 다음 녹화")},
    KeyBinding{Qt::Key_Right, M::Any, A::Next, WM_KEY_RIGHT, true, nullptr, nullptr},
    KeyBinding{Qt::Key_PageUp, M::Any, A::FullScreen, WM_KEY_PGUP, true, "Page Up",
               QT_TRANSLATE_NOOP("KeyTable", "전체 화면")},
    KeyBinding{Qt::Key_PageDown, M::Any, A::Maximise, WM_KEY_PGDN, true, "Page Down",
               QT_TRANSLATE_NOOP("KeyTable", "최대화 / 보통 창")},
    KeyBinding{Qt::Key_Escape, M::Any, A::LeaveFullScreen, WM_KEY_ESC, true, "Esc",
               QT_TRANSLATE_NOOP("KeyTable", "전체 화면 끝내기")},
    KeyBinding{Qt::Key_BracketLeft, M::None, A::Slower, 0, false, "[ , ]",
               QT_TRANSLATE_NOOP("KeyTable", "느리게 / 빠르게 (0.25x ~ 8x)")},
    KeyBinding{Qt::Key_BracketRight, M::None, A::Faster, 0, false, nullptr, nullptr},
    KeyBinding{Qt::Key_Backslash, M::None, A::NormalSpeed, 0, false, "\\",
               QT_TRANSLATE_NOOP("KeyTable", "보통 속도 (1x)")},
    KeyBinding{Qt::Key_Period, M::None, A::FrameForward, 0, false, ". , ,",
               QT_TRANSLATE_NOOP("KeyTable", "일시 정지 중 한 프레임 앞 / 뒤")},
    KeyBinding{Qt::Key_Comma, M::None, A::FrameBack, 0, false, nullptr, nullptr},
    KeyBinding{Qt::Key_S, M::None, A::SaveStills, 0, false, "S",
               QT_TRANSLATE_NOOP("KeyTable", "두 채널의 사진 저장")},
    KeyBinding{Qt::Key_M, M::None, A::NextMark, 0, false, "M",
               QT_TRANSLATE_NOOP("KeyTable", "다음 이벤트 표시로 이동")},
    KeyBinding{Qt::Key_I, M::None, A::ClipIn, 0, false, "I , O , E",
               QT_TRANSLATE_NOOP("KeyTable", "클립의 시작 / 끝 표시, 클립 저장")},
    KeyBinding{Qt::Key_O, M::None, A::ClipOut, 0, false, nullptr, nullptr},
    KeyBinding{Qt::Key_E, M::None, A::ClipWindow, 0, false, nullptr, nullptr},
    KeyBinding{Qt::Key_B, M::None, A::BlurTool, 0, false, "B , Delete",
               QT_TRANSLATE_NOOP("KeyTable", "블러 도구 켜기 / 끄기, 선택한 상자 지우기")},
    KeyBinding{Qt::Key_Delete, M::None, A::BlurDelete, 0, false, nullptr, nullptr},
    // Kept from the controls without an action of their own: Enter never presses a button,
    // the arrows never move a slider or a list, and Tab never moves the focus onto one.
    KeyBinding{Qt::Key_Return, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Enter, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Cancel, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Up, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Down, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Tab, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_Backtab, M::Any, A::None, 0, true, nullptr, nullptr},
    KeyBinding{Qt::Key_F4, M::Alt, A::Swallowed, 0, false, nullptr, nullptr},
};

bool Matches(KeyModifiers wanted, Qt::KeyboardModifiers held)
{
    switch (wanted) {
    case M::Any:
        return true;
    case M::None:
        // An exact comparison: Shift+S fails, and so does a period from the numeric keypad, which
        // Qt marks with KeypadModifier.
        return held == Qt::NoModifier;
    case M::Alt:
        // Ctrl+Alt+F4 matches as well as Alt+F4; F4 without Alt matches no row.
        return held.testFlag(Qt::AltModifier);
    }
    return false;
}

} // namespace

std::span<const KeyBinding> KeyBindings()
{
    return kBindings;
}

const KeyBinding* FindKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The first match wins. No key has two rows now; if one gets a second, the row with narrower
    // modifiers has to stand before an M::Any row, which would hide it.
    for (const KeyBinding& b : kBindings)
        if (b.key == key && Matches(b.modifiers, modifiers))
            return &b;
    return nullptr;
}

const KeyBinding* FindKeyMessage(unsigned message)
{
    // 0 marks a binding without a message, so a search for it would answer the F1 row.
    if (message == 0)
        return nullptr;
    for (const KeyBinding& b : kBindings)
        if (b.message == message)
            return &b;
    return nullptr;
}

const KeyBinding* ReleasedKey(const QObject* watched, const QEvent* event, const QObject* window)
{
    // The type is tested before the cast below, which holds only for key events. The null test on
    // window matters too, as a null watched object would equal it. A release seen at a child
    // control answers null.
    if (event->type() != QEvent::KeyRelease || !window || watched != window)
        return nullptr;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Repeats sent while a key is held are dropped, so holding M jumps once, at the final release.
    // Keys such as Enter still give a binding, with action None, so a result that is not null does
    // not mean there is something to do.
    return key->isAutoRepeat() ? nullptr : FindKey(key->key(), key->modifiers());
}

} // namespace tovra
