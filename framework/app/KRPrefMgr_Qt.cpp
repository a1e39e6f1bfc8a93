// The desktop build's preferences window: made by the preference manager on
// first use, its class and content belonging to the program above.
#if LOFTAN_DESKTOP

#include "KRPrefMgr.h"

#include "KRExecutiveLayerObject.h"
#include "KRParam.h"
#include "KRPrefWindow.h"
#include "KRTopWindowClass.h"
#include "KRUIWidgetFactory.h"

KRPrefWindow* KRPrefMgr::getPrefWindow() {
    if (auto* window = dynamic_cast<KRPrefWindow*>(m_prefWindow.get()))
        return window;
    KRCountedPtr<KRPrefWindow> window(new KRPrefWindow());
    m_prefWindow = window.get();
    window->buildContent();
    if (KRTopWindowClass* record = KRPrefWindow::m_topWindowClassStatic) {
        record->takeAlreadyBuiltWindow(window.get());
        record->setFlags(record->getFlags() | KRTopWindowClass::kFlagKeepWindow);
    }
    return window.get();
}

void KRPrefMgr::autoSetAllParamsInWindowAsPreference() {
    if (auto* window = dynamic_cast<KRPrefWindow*>(m_prefWindow.get()))
        autoSetAllParamsInWindowAsPreference_Rec(window);
}

void KRPrefMgr::autoSetAllParamsInWindowAsPreference_Rec(KRUIComponent* component) {
    if (!component)
        return;
    KRExecutiveLayerObject* object = nullptr;
    if (KRUIWidgetFactory::current().getWidgetObject(component, object)) {
        if (auto* param = dynamic_cast<KRParam*>(object))
            param->addFlags(KRParam::kPreference);
    }
    for (int i = 0; i < component->getNumChildren(); ++i)
        autoSetAllParamsInWindowAsPreference_Rec(component->getChild(i));
}

void KRPrefMgr::releasePrefWindow() {
    m_prefWindow = nullptr;
}

#endif
