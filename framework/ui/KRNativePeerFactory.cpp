#include "KRNativePeerFactory.h"

#include "KREnumParamWidget.h"
#include "KREnumParamWidget_NO.h"
#include "KRFloatingFrame.h"
#include "KRMainFrame.h"
#include "KRMainFrame_NO.h"
#include "KRSMenu.h"
#include "KRSMenu_NO.h"
#include "KRSysListView.h"
#include "KRSysListView_NO.h"
#include "KRTextEdit.h"
#include "KRTextEdit_NO.h"
#include "KRTreeView.h"
#include "KRTreeView_NO.h"
#include "KRUIComponent_NO.h"
#include "KRUIComponentsMgr_NO.h"
#include "KRWindow3D_NO.h"

namespace {

KRNativePeerFactory* g_installed = nullptr;

}  // namespace

KRUIComponent_NO* KRNativePeerFactory::createComponentPeer(KRUIComponent* component) {
    return new KRUIComponent_NO(component);
}

KRUIComponent_NO* KRNativePeerFactory::createFramePeer(KRFloatingFrame* frame) {
    return new KRFrameBase_NO(frame);
}

KRUIComponent_NO* KRNativePeerFactory::createMainFramePeer(KRMainFrame* frame) {
    return new KRMainFrame_NO(frame);
}

KRUIComponent_NO* KRNativePeerFactory::createWindow3DPeer(KRWindow3D* window) {
    return new KRWindow3D_NO(window);
}

KRUIComponent_NO* KRNativePeerFactory::createTextEditPeer(KRTextEdit* textEdit) {
    return new KRTextEdit_NO(textEdit);
}

KRUIComponent_NO* KRNativePeerFactory::createTreeViewPeer(KRTreeView* treeView) {
    return new KRTreeView_NO(treeView);
}

KRUIComponent_NO* KRNativePeerFactory::createListViewPeer(KRSysListView* listView) {
    return new KRSysListView_NO(listView);
}

KRUIComponent_NO* KRNativePeerFactory::createEnumWidgetPeer(KREnumParamWidget* widget) {
    return new KREnumParamWidget_NO(widget);
}

KRUIComponentsMgr_NO* KRNativePeerFactory::createComponentsMgrPeer(KRUIComponentsMgr* mgr) {
    return new KRUIComponentsMgr_NO(mgr);
}

KRSMenu_NO* KRNativePeerFactory::createMenuPeer(KRSMenu* menu) { return new KRSMenu_NO(menu); }

KRSMenuComponent_NO_Qt* KRNativePeerFactory::createMenuEntryPeer(KRSMenuComponent* entry) {
    return new KRSMenuComponent_NO_Qt(entry);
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
