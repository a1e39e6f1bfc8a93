#pragma once

#include "framework/app/KRModifierFlags.h"
#include "framework/math/KRVec2i.h"

// Queries about the mouse outside of mouse events. Of these the platform
// answers only the cursor's position.
class KRMouseServer {
public:
    KRMouseServer() = delete;

    // Always false here.
    static bool isButtonPressed(KRModifierFlags buttons);
    static bool isButtonPressed(int button);
    // Empty flags here.
    static KRModifierFlags getCurrentButtonModifiers();
    // The platform cursor's position in screen coordinates ((0, 0) without a
    // GUI application).
    static KRVec2i getCursorPos();
    // The cursor is never moved from here.
    static void setCursorPos(const KRVec2i&) {}
    static void debugLogMouseModifierStates() {}
};
