#include "framework/ui/layouts/KRRoom.h"

#include "framework/core/KRCountedPtr.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRRoomHooks.h"

KR_TYPED_DEFINE(KRRoom, KRTyped);

// Both walks go from the last child to the first, so that a child taken out
// does not shift the ones still to visit.

void KRRoom::removeAllTopWindowsFromLayout(KRUIComponent* parent) {
    if (!parent) {
        return;
    }
    if (KRRoomHooks* hooks = KRRoomHooks::get()) {
        for (int i = parent->getNumChildren() - 1; i >= 0; --i) {
            KRCountedPtr<KRUIComponent> child = parent->getChild(i);
            if (child) {
                hooks->closeTopWindowInContainer(child.get());
            }
        }
    }
    parent->removeAllChildren();
}

void KRRoom::removeAllTopWindowsInFloatingFrames() {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRUIComponent* root = mgr ? mgr->getRootComponent() : nullptr;
    if (!root) {
        return;
    }
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        KRCountedPtr<KRUIComponent> child = root->getChild(i);
        if (dynamic_cast<KRFloatingFrame*>(child.get())) {
            mgr->removeFrame(child.get());
        }
    }
}
