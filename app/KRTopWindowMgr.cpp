#include "app/KRTopWindowMgr.h"

#include "app/KRTopWindowClass.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <cstring>

KRTopWindowMgr* KRTopWindowMgr::getMgr() {
    // Made at first use, deleted at exit with whatever records remain.
    static KRTopWindowMgr mgr;
    return &mgr;
}

KRTopWindowMgr::~KRTopWindowMgr() { removeAllTopWindowClasses(); }

void KRTopWindowMgr::addTopWindowClass(const KRTopWindowClass* record) {
    m_classes.push_back(const_cast<KRTopWindowClass*>(record));
}

KRTopWindowClass* KRTopWindowMgr::findTopWindowClass(const KRClassType& type) const {
    for (KRTopWindowClass* record : m_classes) {
        if (record->getClassType() == &type) {
            return record;
        }
    }
    return nullptr;
}

KRTopWindowClass* KRTopWindowMgr::findTopWindowClass(const KRStringC& id) const {
    for (KRTopWindowClass* record : m_classes) {
        if (record->getId() == id) {
            return record;
        }
    }
    return nullptr;
}

void KRTopWindowMgr::removeAllTopWindowClasses() {
    for (KRTopWindowClass* record : m_classes) {
        delete record;
    }
    m_classes.clear();
}

bool KRTopWindowMgr::isTopWindowContainer(const KRUIComponent* component) {
    return component && KRUIComponentsInternal::isOfClass(component, "KRTopWindowContainer");
}

KRTopWindow* KRTopWindowMgr::getTopWindowUnder(KRUIComponent* component) {
    if (dynamic_cast<KRFrame*>(component)) {
        component = component->getMainComponent();
    }
    if (isTopWindowContainer(component)) {
        component = component->getMainComponent();
    }
    return dynamic_cast<KRTopWindow*>(component);
}

KRFrame* KRTopWindowMgr::getContainingFrame(KRTopWindow* window) {
    KRUIComponent* container = getTopWindowContainer(window);
    return container ? dynamic_cast<KRFrame*>(container->getParent()) : nullptr;
}

KRUIComponent* KRTopWindowMgr::getTopWindowContainer(KRTopWindow* window) {
    return window ? window->getTopWindowContainer() : nullptr;
}

void KRTopWindowMgr::getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRTopWindow*>& out) {
    if (!component) {
        return;
    }
    if (auto* window = dynamic_cast<KRTopWindow*>(component)) {
        out.push_back(window);
    }
    for (int i = 0; i < component->getNumChildren(); ++i) {
        getAllTopWindowsUnder(component->getChild(i), out);
    }
}

void KRTopWindowMgr::getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRSafeUICompPtr>& out) {
    KRArray<KRTopWindow*> windows;
    getAllTopWindowsUnder(component, windows);
    for (KRTopWindow* window : windows) {
        out.push_back(KRSafeUICompPtr(window->asComponent()));
    }
}
