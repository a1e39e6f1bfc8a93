#pragma once

#include "KRUIEvent.h"

enum _KRKeyEventType : int {
    kKRKeyEvent_Down = 0,
    kKRKeyEvent_Up = 1,
    kKRKeyEvent_Repeat = 2,
};

// A key event as a component receives it: the key code (the platform's key
// code, Qt::Key values on this platform), the kind, and the current modifiers
// of the UI event.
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

private:
    int m_keyCode = 0;
    _KRKeyEventType m_type = kKRKeyEvent_Down;
};
