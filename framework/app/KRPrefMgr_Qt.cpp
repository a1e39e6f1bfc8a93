// The desktop build's preferences window: made by the preference manager on
// first use, its class and content belonging to the program above, which
// makes it through the application hooks.
#if LOFTAN_DESKTOP

#include "framework/app/KRPrefMgr.h"

#include "framework/app/KRApplicationHooks.h"

KRPrefWindow* KRPrefMgr::getPrefWindow() {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    return hooks ? hooks->getPrefWindow(m_prefWindow) : nullptr;
}

void KRPrefMgr::autoSetAllParamsInWindowAsPreference() {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (KRUIComponent* window = hooks ? hooks->prefWindowComponent(m_prefWindow.get()) : nullptr) {
        autoSetAllParamsInWindowAsPreference_Rec(window);
    }
}

void KRPrefMgr::autoSetAllParamsInWindowAsPreference_Rec(KRUIComponent* component) {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (component && hooks) {
        hooks->setParamsUnderAsPreference(component);
    }
}

void KRPrefMgr::releasePrefWindow() { m_prefWindow = nullptr; }

#endif
