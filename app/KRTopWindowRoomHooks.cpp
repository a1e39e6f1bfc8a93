/*
 * Turns requests about top windows into calls on their class records. A record is reached in two
 * ways: from a class id through the manager's registry, or from a window component through the
 * class it belongs to. Each cast or record lookup made here is checked before use, so a component
 * of the wrong type or an unknown class id ends the request without effect, or with null or false.
 */
#include "app/KRTopWindowRoomHooks.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "framework/ui/layouts/KRTopWindow.h"

namespace {

// An empty id is answered here with null and does not reach the registry; the callers treat null
// as no such class.
KRTopWindowClass* namedClass(const KRStringC& classId) {
    return classId.empty() ? nullptr : KRTopWindowMgr::getMgr()->findTopWindowClass(classId);
}

}  // namespace

void KRTopWindowRoomHooks::getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRSafeUICompPtr>& out) {
    KRTopWindowMgr::getAllTopWindowsUnder(component, out);
}

void KRTopWindowRoomHooks::closeIfCustomizable(KRUIComponent* topWindow) {
    auto* window = dynamic_cast<KRTopWindow*>(topWindow);
    // The cast gives null both for a null pointer and for a component of another type, so callers
    // may pass either.
    if (!window || !window->isInTopWindowContainer()) {
        return;
    }
    if ((window->getTopWindowFlags() & KRTopWindow::kFlagCustomizable) == 0) {
        return;
    }
    if (KRTopWindowClass* record = window->getTopWinClass()) {
        record->closeTopWindow(window, 2);
    }
}

bool KRTopWindowRoomHooks::hasTopWindowClass(const KRStringC& classId) { return namedClass(classId) != nullptr; }

KRCountedPtr<KRUIComponent> KRTopWindowRoomHooks::getWindowInContainer(const KRStringC& classId, int type) {
    KRTopWindowClass* record = namedClass(classId);
    return record ? record->getWindowInContainer(type, 1, 0, 0) : nullptr;
}

void KRTopWindowRoomHooks::setContainerState(KRUIComponent* container, bool collapsed, const KRVec2i& expandedSize) {
    auto* topWindowContainer = dynamic_cast<KRTopWindowContainer*>(container);
    if (!topWindowContainer) {
        return;
    }
    topWindowContainer->setCollapsed(collapsed);
    // Collapsing took the current size as the expanded one: the room's
    // remembered size is the one to give back.
    if (expandedSize.x != 0 || expandedSize.y != 0) {
        topWindowContainer->setExpandedSize(KRPixSize(expandedSize.x, expandedSize.y));
    }
}

void KRTopWindowRoomHooks::setSwitchMode(const KRStringC& classId, int mode) {
    if (KRTopWindowClass* record = namedClass(classId)) {
        record->setSwitchMode(mode);
    }
}

void KRTopWindowRoomHooks::closeTopWindowInContainer(KRUIComponent* component) {
    // This test comes before the component is used below; what is no container is left alone.
    if (!KRTopWindowMgr::isTopWindowContainer(component)) {
        return;
    }
    // A main component that is missing or no top window gives a null window, then a null record,
    // and nothing is closed.
    auto* window = dynamic_cast<KRTopWindow*>(component->getMainComponent());
    if (KRTopWindowClass* record = window ? window->getTopWinClass() : nullptr) {
        record->closeTopWindow(2);
    }
}
