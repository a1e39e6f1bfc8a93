#include "app/KRAppInputHooks.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRUIEventTracker.h"
#include "app/LoftanviewMainWindow.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRTopWindow.h"

void KRAppInputHooks::recordEvent(KRUIEvent& event, KRUIComponent* component) {
    KRUIEventTracker::setLastEvent(event, component);
}

bool KRAppInputHooks::isDefiningHotKey() const {
    return KRHotKeyMgr::s_mgr && KRHotKeyMgr::s_mgr->isDefineHotKeyStepActive();
}

void KRAppInputHooks::onKeyEvent_DefHotKeyStep(KRKeyEvent& event) {
    if (KRHotKeyMgr::s_mgr) {
        KRHotKeyMgr::s_mgr->onKeyEvent_DefHotKeyStep(event);
    }
}

void KRAppInputHooks::startDefineHotKeyStep(KRUIComponent* component, KRExecutiveLayerObject* object) {
    if (KRHotKeyMgr::s_mgr) {
        KRHotKeyMgr::s_mgr->startDefineHotKeyStep(component, object);
    }
}

void KRAppInputHooks::doHotKeyEvent(KRKeyEvent& event) {
    if (KRHotKeyMgr::s_mgr && KRHotKeyMgr::s_mgr->doKeyEvent(event)) {
        event.consume();
    }
}

void KRAppInputHooks::dispatchKeyEventToHandlerStack(KRKeyEvent& event) {
    if (KRApplication::s_app) {
        KRApplication::s_app->dispatchKeyEventToHandlerStack(event);
    }
}

bool KRAppInputHooks::findHotKeyTarget(KRUIComponent* component, KRExecutiveLayerObject*& object) {
    object = nullptr;
    if (!component) {
        return false;
    }
    if (KRUIWidgetFactory::current().getWidgetObject(component, object)) {
        return true;
    }
    if (!KRTopWindowMgr::isTopWindowContainer(component)) {
        return false;
    }
    KRTopWindow* window = KRTopWindowMgr::getTopWindowUnder(component);
    KRTopWindowClass* record = window ? window->getTopWinClass() : nullptr;
    KRCommand* command = record ? record->getSwitchWindowCmd() : nullptr;
    object = command;
    return command != nullptr;
}

bool KRAppInputHooks::sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event) {
    if (LoftanviewMainWindow::onGeometryChangeEnded(component, event.getKind())) {
        return true;
    }
    return KRTopWindow::sendTopWindowEvent(component, event);
}
