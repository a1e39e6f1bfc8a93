#pragma once

#include "KRUIEvent.h"
#include "KRVec2i.h"

// What happened to the mouse. Raw presses, releases and moves come from the
// native peers; the advanced events manager makes clicks, drags and double
// clicks out of them.
enum _KRMouseEventType : int {
    kKRMouseEvent_None = 0,
    kKRMouseEvent_Enter = 1,
    kKRMouseEvent_Leave = 2,
    kKRMouseEvent_Move = 3,
    kKRMouseEvent_Drag = 4,
    kKRMouseEvent_Wheel = 5,
    kKRMouseEvent_Pressed = 6,
    kKRMouseEvent_Released = 7,
    kKRMouseEvent_Click = 8,
    kKRMouseEvent_DoubleClick = 9,
    kKRMouseEvent_DragStart = 10,
    kKRMouseEvent_DragEnd = 11,
    kKRMouseEvent_DoubleDragStart = 12,
    kKRMouseEvent_DoubleDragEnd = 13,
};

enum _KRMouseButtonType : int {
    kKRMouseButton_None = 0,
    kKRMouseButton_Left = 1,
    kKRMouseButton_Right = 2,
    kKRMouseButton_Middle = 3,
};

// A mouse event as a component receives it: the kind, the button, the
// position in the receiving component, and where the button went down and
// which modifiers were held then. The current modifiers are the UI event's.
class KRMouseEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRMouseEvent() = default;
    KRMouseEvent(_KRMouseEventType type, _KRMouseButtonType button, const KRVec2i& position)
        : m_type(type), m_button(button), m_position(position) {}
    KRMouseEvent(const KRMouseEvent& other) = default;
    KRMouseEvent& operator=(const KRMouseEvent& other) = default;
    ~KRMouseEvent() override = default;

    _KRMouseEventType getType() const { return m_type; }
    void setType(_KRMouseEventType type) { m_type = type; }
    _KRMouseButtonType getButton() const { return m_button; }
    void setButton(_KRMouseButtonType button) { m_button = button; }
    const KRVec2i& getPosition() const { return m_position; }
    void setPosition(const KRVec2i& position) { m_position = position; }
    KRModifierFlags getPressModifiers() const { return m_pressModifiers; }
    void setPressModifiers(KRModifierFlags modifiers) { m_pressModifiers = modifiers; }
    const KRVec2i& getPressPosition() const { return m_pressPosition; }
    void setPressPosition(const KRVec2i& position) { m_pressPosition = position; }

private:
    _KRMouseEventType m_type = kKRMouseEvent_None;
    _KRMouseButtonType m_button = kKRMouseButton_None;
    KRVec2i m_position;
    KRModifierFlags m_pressModifiers = 0;
    KRVec2i m_pressPosition;
};
