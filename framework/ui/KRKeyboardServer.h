#pragma once

#include "framework/app/KRModifierFlags.h"

// Queries about the keyboard outside of key events. The platform answers
// none of them outside its events: the desktop program's live modifiers come
// from the application object (KRApplication::getKeyboardModifiers).
class KRKeyboardServer {
public:
    KRKeyboardServer() = delete;

    // Whether the modifiers or the key are held: always false here.
    static bool isKeyPressed(KRModifierFlags modifiers);
    static bool isKeyPressed(int keyCode);
    // Empty flags here.
    static KRModifierFlags getCurrentKeyModifiers(bool withExtraKeys);
    // Adds what the platform's events leave out (Caps Lock, Tab); this
    // platform knows nothing more, so the flags stay as they are.
    static void completeExtraKeyModifiers(KRModifierFlags& flags);
    static void debugLogKeyModifierStates() {}
};
