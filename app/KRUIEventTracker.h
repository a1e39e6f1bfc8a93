#pragma once

class KRUIComponent;
class KRUIEvent;
class KRUIEventTrackerTopWindow;

// The hook through which the component tree's input dispatch feeds the
// event tracker window: every mouse and key event handed to a component is
// shown there while the window is open; otherwise the call returns at once.
// The program shell's input hooks call it (KRUIInputHooks::recordEvent).
class KRUIEventTracker {
public:
    static void setLastEvent(KRUIEvent& event, KRUIComponent* component);
    // The window kept by the "evt-tracker" class record, or null.
    static KRUIEventTrackerTopWindow* getWindow();
};
