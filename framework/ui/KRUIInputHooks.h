#pragma once

#include "framework/core/KRInstalledHooks.h"

class KRExecutiveLayerObject;
class KRKeyEvent;
class KRTopWindowEvent;
class KRUIComponent;
class KRUIEvent;

// What the input dispatch of the component tree needs of the layers above
// it, which install their implementation at start-up: the developer tools
// that show the last event (the event tracker, then the tree debugger), the
// hot-key manager (interactive assignment and running hot keys), the
// application's stack of key handlers, the widgets and top-window containers
// that stand for a command or parameter, and the top windows that receive
// window notices. Without hooks (before start-up, and in tests that install
// none) events are not recorded, no hot key is assigned or run, no handler
// stack exists and no component is a top window.
class KRUIInputHooks : public KRInstalledHooks<KRUIInputHooks> {
public:
    virtual ~KRUIInputHooks() = default;

    // Shows the event for the component in the developer tools that watch
    // it.
    virtual void recordEvent(KRUIEvent& event, KRUIComponent* component) = 0;

    // True while an interactive hot-key assignment waits for its key.
    virtual bool isDefiningHotKey() const = 0;
    // The key of the assignment under way; ends the definition step.
    virtual void onKeyEvent_DefHotKeyStep(KRKeyEvent& event) = 0;
    // Starts assigning a hot key to the object, remembering the component.
    virtual void startDefineHotKeyStep(KRUIComponent* component, KRExecutiveLayerObject* object) = 0;
    // Runs the hot key matching the event; consumes it when one ran.
    virtual void doHotKeyEvent(KRKeyEvent& event) = 0;
    // The application's key-handler stack.
    virtual void dispatchKeyEventToHandlerStack(KRKeyEvent& event) = 0;

    // Whether a Ctrl+Alt click on the component assigns a hot key: true for
    // a widget (object: the command or parameter it stands for, possibly
    // null) and for a top-window container whose selected top window's
    // class has a switch command (object: that command).
    virtual bool findHotKeyTarget(KRUIComponent* component, KRExecutiveLayerObject*& object) = 0;
    // Hands the notice to the component's onTopWindowEvent when the
    // component is a top window; false, doing nothing, otherwise.
    virtual bool sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event) = 0;
};
