#pragma once

#include "framework/ui/KRUIInputHooks.h"

// The program's answers to the component tree's input dispatch: keys go to
// the hot-key manager (its interactive assignment first) and to the
// application's key handlers, a Ctrl+Alt click assigns a hot key to the
// widget's command or parameter or to the switch command of the window in
// a top-window container, and window notices reach the top windows. The
// shell installs one for its whole run (KRUIInputHooks::install).
class KRAppInputHooks : public KRUIInputHooks {
public:
    // Hands the event to the UI event tracker (the tree debugger is fed by
    // the dispatch itself).
    void recordEvent(KRUIEvent& event, KRUIComponent* component) override;

    bool isDefiningHotKey() const override;
    void onKeyEvent_DefHotKeyStep(KRKeyEvent& event) override;
    void startDefineHotKeyStep(KRUIComponent* component, KRExecutiveLayerObject* object) override;
    // Consumes the event when a hot key ran.
    void doHotKeyEvent(KRKeyEvent& event) override;
    void dispatchKeyEventToHandlerStack(KRKeyEvent& event) override;

    bool findHotKeyTarget(KRUIComponent* component, KRExecutiveLayerObject*& object) override;
    bool sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event) override;
};
