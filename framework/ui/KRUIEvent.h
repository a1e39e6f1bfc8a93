#pragma once

#include "framework/app/KREvent.h"
#include "framework/app/KRModifierFlags.h"

// An event of the user interface: a framework event that also carries the
// keyboard modifiers and mouse buttons held when it happened (0x1 Shift,
// 0x2 Alt, 0x4 Ctrl, 0x8 Meta in the low byte; 0x100 left, 0x200 right,
// 0x400 middle button). A copy carries the event part (never consumed) and
// the modifiers.
class KRUIEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KRUIEvent() = default;
    explicit KRUIEvent(KRTyped* source) : KREvent(source) {}
    KRUIEvent(const KRUIEvent& other) = default;
    KRUIEvent& operator=(const KRUIEvent& other) = default;
    ~KRUIEvent() override = default;

    KRModifierFlags getModifiers() const { return m_modifiers; }
    void setModifiers(KRModifierFlags modifiers) { m_modifiers = modifiers; }
    // The keyboard part (low byte) and the mouse-button part (0x700).
    KRModifierFlags getKeyModifierFlags() const { return m_modifiers & 0xFF; }
    KRModifierFlags getMouseModifierFlags() const { return m_modifiers & 0x700; }

private:
    KRModifierFlags m_modifiers = 0;
};
