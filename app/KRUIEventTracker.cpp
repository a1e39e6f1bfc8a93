/*
 * Finds the open tracker window through its class record and hands each input event to the method
 * for its kind. Nothing is kept between calls, so opening or closing the window counts from the
 * next event on.
 */
#include "app/KRUIEventTracker.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRUIEventTrackerTopWindow.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"

// Through the registry: the static record pointer outlives the records when
// the program removes them at its end.
KRUIEventTrackerTopWindow* KRUIEventTracker::getWindow() {
    KRTopWindowClass* record =
        KRTopWindowMgr::getMgr()->findTopWindowClass(*KRUIEventTrackerTopWindow::getClassTypeStatic());
    return record ? dynamic_cast<KRUIEventTrackerTopWindow*>(record->getWindow()) : nullptr;
}

void KRUIEventTracker::setLastEvent(KRUIEvent& event, KRUIComponent* component) {
    KRUIEventTrackerTopWindow* window = getWindow();
    if (!window) {
        return;
    }
    // An event that is neither a mouse nor a key event matches no branch and is dropped.
    if (const auto* mouse = dynamic_cast<const KRMouseEvent*>(&event)) {
        window->updateLastMouseEventText(*mouse, component);
    } else if (const auto* key = dynamic_cast<const KRKeyEvent*>(&event)) {
        window->updateLastKeyEventText(*key, component);
    }
}
