#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/ui/KRUIEvent.h"

// What happened to the mouse. Raw presses, releases and moves come from the
// native peers; the advanced events manager makes clicks, drags and double
// clicks out of them. Drag (4) is defined but never produced; the platform's
// second press of a double click arrives as a double click (9).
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

class KRTabletEventData;

// A mouse event as a component receives it: the kind, the button, the
// position in the receiving component, where the button went down and which
// modifiers were held then (both filled by the advanced events manager), and
// the pen data when a graphics tablet produced it. The current modifiers are
// the UI event's.
//
// The event owns its tablet data; copies and assignment copy it deeply.
class KRMouseEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRMouseEvent() = default;
    KRMouseEvent(_KRMouseEventType type, _KRMouseButtonType button, const KRVec2i& position)
        : m_type(type), m_button(button), m_position(position) {}
    // A copy of the object when it is a mouse event, else a default event.
    explicit KRMouseEvent(const KRTyped* object);
    KRMouseEvent(const KRMouseEvent& other);
    KRMouseEvent& operator=(const KRMouseEvent& other);
    ~KRMouseEvent() override;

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

    // The pen data, made empty on the first call: it belongs to the event,
    // which stays logically unchanged.
    KRTabletEventData* getTabletEventData() const;
    bool hasTabletEventData() const { return m_tablet != nullptr; }
    void releaseTabletEventData() const;

    // "LMB", "RMB", "MMB"; "unkMB" for any other value.
    static const char* strMouseButton(int button);
    // "Enter", "Leave", "Move", "Drag", "Wheel", "PRESSED", "RELEASED",
    // "CLICK", "DBL_CLICK", "START_DRAG", "END_DRAG", "START_DBL_DRAG",
    // "END_DBL_DRAG"; "unk" otherwise.
    static const char* strMouseEvent(int type);
    // "<type> <button> (<modifiers>)", e.g. "CLICK LMB (Ctrl)".
    KRStringC toString() const;

    // Type and button equal; then with `exact` the key modifiers equal
    // `modifiers`, without it they hold every bit of it. The event's mouse
    // bits never take part.
    bool is(int button, int type, KRModifierFlags modifiers, bool exact) const;
    // Type and button equal, modifiers ignored.
    bool is(int button, int type) const;
    bool is_atStart(int, int, KRModifierFlags, bool) const { return false; }
    // Whether the button is pressed in this event and the current advanced
    // events manager has decided neither a click nor a drag for it yet;
    // false when no manager runs.
    bool isBetweenPressedAndStartDrag(int button) const;

private:
    void copyFields(const KRMouseEvent& other);

    _KRMouseEventType m_type = kKRMouseEvent_None;
    _KRMouseButtonType m_button = kKRMouseButton_None;
    KRVec2i m_position;
    mutable KRTabletEventData* m_tablet = nullptr;
    KRModifierFlags m_pressModifiers = 0;
    KRVec2i m_pressPosition;
};
