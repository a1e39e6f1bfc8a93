/*
 * Turns the Ctrl, Shift and Alt bits into text and back, and tests mouse buttons through a table.
 * Text carries only those three bits: 0x105 gives "Ctrl+Shift", which reads back as 0x5, without
 * the left button.
 */
#include "framework/app/KRModifierFlags.h"

std::int32_t KRModifierFlags::s_ButtonToModifierFlag[4] = {0, 0, 0, 0};

KRStringC KRModifierFlags::toString() const {
    KRStringC text;
    if ((m_bits & kKRModifierControl) != 0) {
        text += "Ctrl+";
    }
    if ((m_bits & kKRModifierShift) != 0) {
        text += "Shift+";
    }
    if ((m_bits & kKRModifierAlt) != 0) {
        text += "Alt+";
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

void KRModifierFlags::fromString(const KRStringC& text) {
    // Starting from 0 drops every bit held before, mouse buttons included.
    m_bits = 0;
    if (text.contains(KRStringC("Ctrl"))) {
        m_bits |= kKRModifierControl;
    }
    if (text.contains(KRStringC("Shift"))) {
        m_bits |= kKRModifierShift;
    }
    if (text.contains(KRStringC("Alt"))) {
        m_bits |= kKRModifierAlt;
    }
}

bool KRModifierFlags::initButtonToModifierFlag() {
    s_ButtonToModifierFlag[0] = 0;
    s_ButtonToModifierFlag[1] = kKRModifierLeftButton;
    s_ButtonToModifierFlag[2] = kKRModifierRightButton;
    s_ButtonToModifierFlag[3] = kKRModifierMiddleButton;
    return true;
}

bool KRModifierFlags::isMouseButtonDown(KRModifierFlags flags, int button) {
    // The static's initialiser fills the table once, before the first lookup below.
    static const bool filled = initButtonToModifierFlag();
    (void)filled;
    if (button < 0 || button > 3) {
        return false;
    }
    // Entry 0 is 0, so button 0 answers false whatever the flags.
    return (flags & s_ButtonToModifierFlag[button]) != 0;
}
