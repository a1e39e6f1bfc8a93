#pragma once

#include "framework/core/KRStringC.h"

#include <cstdint>

// The keyboard modifiers and mouse buttons held while an action is issued, as
// one 32-bit bit set shared with the desktop program's user interface:
// keyboard modifiers in the low byte (0x1 Shift, 0x2 Alt, 0x4 Ctrl, 0x8 Meta;
// 0x10 Caps Lock and 0x20 Tab only in the flags computed after a key event),
// mouse buttons in bits 8 to 10 (0x100 left, 0x200 right, 0x400 middle).
// Mouse buttons are numbered 1 left, 2 right, 3 middle, 0 none.
//
// A value that converts to and from its integer, so that the bit operations
// of plain integers apply to it.
class KRModifierFlags {
public:
    constexpr KRModifierFlags(std::int32_t bits = 0) : m_bits(bits) {}
    constexpr operator std::int32_t() const { return m_bits; }

    KRModifierFlags& operator|=(std::int32_t bits) {
        m_bits |= bits;
        return *this;
    }
    KRModifierFlags& operator&=(std::int32_t bits) {
        m_bits &= bits;
        return *this;
    }

    // "Ctrl+", "Shift+" and "Alt+" for the bits held, in that order, without
    // the last "+"; every other bit adds nothing (empty for 0).
    KRStringC toString() const;
    // 0 | Ctrl | Shift | Alt for each of "Ctrl", "Shift", "Alt" found
    // anywhere in the text (case-sensitive), so order and separators do not
    // matter.
    void fromString(const KRStringC& text);

    // The flag of each mouse button number: {0, 0x100, 0x200, 0x400}.
    static std::int32_t s_ButtonToModifierFlag[4];
    // Fills the table; true.
    static bool initButtonToModifierFlag();
    // Whether the flags hold that button's bit; false for button 0 and for a
    // number outside 0..3.
    static bool isMouseButtonDown(KRModifierFlags flags, int button);

private:
    std::int32_t m_bits;
};

constexpr std::int32_t kKRModifierShift = 0x1;
constexpr std::int32_t kKRModifierAlt = 0x2;
constexpr std::int32_t kKRModifierControl = 0x4;
constexpr std::int32_t kKRModifierMeta = 0x8;
constexpr std::int32_t kKRModifierCapsLock = 0x10;
constexpr std::int32_t kKRModifierTab = 0x20;
constexpr std::int32_t kKRModifierLeftButton = 0x100;
constexpr std::int32_t kKRModifierRightButton = 0x200;
constexpr std::int32_t kKRModifierMiddleButton = 0x400;
constexpr std::int32_t kKRModifierKeyMask = 0xFF;
constexpr std::int32_t kKRModifierMouseMask = 0x700;
