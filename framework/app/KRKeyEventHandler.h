#pragma once

class KRKeyEvent;

// Sees the key events that no component consumed, through the desktop
// application's handler list (KRApplication::addKeyEventHandler).
class KRKeyEventHandler {
public:
    virtual ~KRKeyEventHandler() = default;
    virtual void onKeyEvent(KRKeyEvent& event) = 0;
};
