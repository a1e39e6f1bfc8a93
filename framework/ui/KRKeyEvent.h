#pragma once

#include "framework/core/KRStringW.h"
#include "framework/ui/KRUIEvent.h"

// The kinds of key event: down and up come from the platform; the advanced
// events manager adds typed (released before it became a long press), double
// key (released after a second press within the double-key delay) and the
// start and end of a long press.
enum _KRKeyEventType : int {
    kKRKeyEvent_None = 0,
    kKRKeyEvent_Down = 1,
    kKRKeyEvent_Up = 2,
    kKRKeyEvent_Typed = 3,
    kKRKeyEvent_DoubleKey = 4,
    kKRKeyEvent_LongKeyStart = 5,
    kKRKeyEvent_LongKeyEnd = 6,
};

// The framework's own key codes: the platform translation produces exactly
// these. Letters and main-keyboard digits are their ASCII codes; every
// platform key without a code of its own is the platform code + 1024.
enum KRKeyCode : int {
    kKRKey_Backspace = 8,
    kKRKey_Tab = 9,
    kKRKey_Return = 13,
    kKRKey_Escape = 27,
    kKRKey_Space = 32,
    kKRKey_0 = 48,
    kKRKey_9 = 57,
    kKRKey_A = 65,
    kKRKey_Z = 90,
    kKRKey_Delete = 127,
    kKRKey_Cancel = 303,
    kKRKey_Shift = 306,
    // The Menu key too.
    kKRKey_Alt = 307,
    kKRKey_Ctrl = 308,
    kKRKey_Meta = 309,
    kKRKey_Pause = 311,
    kKRKey_CapsLock = 312,
    kKRKey_PageUp = 313,
    kKRKey_PageDown = 314,
    kKRKey_End = 315,
    kKRKey_Home = 316,
    kKRKey_Left = 317,
    kKRKey_Up = 318,
    kKRKey_Right = 319,
    kKRKey_Down = 320,
    kKRKey_Print = 322,
    kKRKey_Insert = 325,
    kKRKey_Numpad0 = 350,
    kKRKey_Numpad9 = 359,
    kKRKey_NumpadEnter = 360,
    kKRKey_Multiply = 361,
    kKRKey_Plus = 362,
    kKRKey_Minus = 364,
    kKRKey_F1 = 450,
    kKRKey_F24 = 473,
    kKRKey_NumLock = 474,
    kKRKey_ScrollLock = 475,
    kKRKey_Unknown = 500,
    kKRKey_PlatformBase = 1024,
};

// A key event as a component receives it: the framework key code, the kind,
// the text the key produced (may be empty), whether the platform repeated it
// while the key was held, and the current modifiers of the UI event. A copy
// carries all of it and is never consumed.
class KRKeyEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRKeyEvent() = default;
    KRKeyEvent(int keyCode, _KRKeyEventType type) : m_keyCode(keyCode), m_type(type) {}
    KRKeyEvent(const KRKeyEvent& other) = default;
    KRKeyEvent& operator=(const KRKeyEvent& other) = default;
    ~KRKeyEvent() override = default;

    int getKeyCode() const { return m_keyCode; }
    void setKeyCode(int keyCode) { m_keyCode = keyCode; }
    _KRKeyEventType getKeyEventType() const { return m_type; }
    void setKeyEventType(_KRKeyEventType type) { m_type = type; }
    const KRStringW& getKeyText() const { return m_text; }
    void setKeyText(const KRStringW& text) { m_text = text; }
    bool isAutoRepeat() const { return m_autoRepeat; }
    void setAutoRepeat(bool autoRepeat) { m_autoRepeat = autoRepeat; }

    // Shift, Alt, Ctrl or Meta; with `withExtraKeys` also Tab and Caps Lock.
    bool isModifierKey(bool withExtraKeys) const;
    // The key modifiers that hold once this event has happened: the event's
    // own, with the bit of a Shift, Alt, Ctrl, Caps Lock or Tab key set by a
    // down, typed or long-press start and cleared by any other kind. Meta and
    // every other key leave them as they are.
    KRModifierFlags getKeyModifierFlags_AfterKeyEvent() const;
    // One line for developer displays: kind, code, the modifier key itself
    // and the modifiers the keyboard server reports.
    KRStringC getKeyEventDesc() const;

private:
    int m_keyCode = 0;
    _KRKeyEventType m_type = kKRKeyEvent_None;
    KRStringW m_text;
    bool m_autoRepeat = false;
};
