#include "KRNativePeerFactory.h"

#include "KRUIComponent_NO.h"
#include "KRUIComponentsMgr_NO.h"

namespace {

KRNativePeerFactory* g_installed = nullptr;

}  // namespace

KRUIComponent_NO* KRNativePeerFactory::createComponentPeer(KRUIComponent* component) {
    return new KRUIComponent_NO(component);
}

KRUIComponentsMgr_NO* KRNativePeerFactory::createComponentsMgrPeer(KRUIComponentsMgr* mgr) {
    return new KRUIComponentsMgr_NO(mgr);
}

KRNativePeerFactory& KRNativePeerFactory::current() {
    static KRNativePeerFactory platform;
    return g_installed ? *g_installed : platform;
}

KRNativePeerFactory* KRNativePeerFactory::install(KRNativePeerFactory* factory) {
    KRNativePeerFactory* previous = g_installed;
    g_installed = factory;
    return previous;
}
