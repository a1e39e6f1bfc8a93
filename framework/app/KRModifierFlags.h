#pragma once

#include <cstdint>

// The keyboard modifiers and mouse buttons held while an action is issued, as
// one 32-bit bit set shared with the desktop program's user interface. Only
// the three modifier bits below have a meaning in the framework.
typedef std::int32_t KRModifierFlags;

constexpr KRModifierFlags kKRModifierShift = 0x1;
constexpr KRModifierFlags kKRModifierAlt = 0x2;
constexpr KRModifierFlags kKRModifierControl = 0x4;
