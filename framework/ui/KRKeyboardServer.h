#pragma once

// Queries about the keyboard outside of key events.
class KRKeyboardServer {
public:
    KRKeyboardServer() = delete;

    // Whether the key is held. The platform gives no such query outside of
    // its key events: always false here.
    static bool isKeyPressed(int key);
};
