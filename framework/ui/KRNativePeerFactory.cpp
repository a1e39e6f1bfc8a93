#include "framework/ui/KRNativePeerFactory.h"

#include "framework/native/Qt/KREnumParamWidget_NO.h"
#include "framework/native/Qt/KRMainFrame_NO.h"
#include "framework/native/Qt/KRSMenu_NO.h"
#include "framework/native/Qt/KRScrollArea_NO.h"
#include "framework/native/Qt/KRSysListView_NO.h"
#include "framework/native/Qt/KRTextEdit_NO.h"
#include "framework/native/Qt/KRTreeView_NO.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/native/Qt/KRWindow3D_NO.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRScrollArea.h"
#include "framework/ui/widgets/KREnumParamWidget.h"
#include "framework/ui/widgets/KRSysListView.h"
#include "framework/ui/widgets/KRTextEdit.h"
#include "framework/ui/widgets/KRTreeView.h"

namespace {

KRNativePeerFactory* g_installed = nullptr;

}  // namespace

KRUIComponent_NO* KRNativePeerFactory::createComponentPeer(KRUIComponent* component) {
    return new KRUIComponent_NO(component);
}

KRUIComponent_NO* KRNativePeerFactory::createFramePeer(KRFloatingFrame* frame) { return new KRFrameBase_NO(frame); }

KRUIComponent_NO* KRNativePeerFactory::createMainFramePeer(KRMainFrame* frame) { return new KRMainFrame_NO(frame); }

KRUIComponent_NO* KRNativePeerFactory::createWindow3DPeer(KRWindow3D* window) { return new KRWindow3D_NO(window); }

KRUIComponent_NO* KRNativePeerFactory::createTextEditPeer(KRTextEdit* textEdit) { return new KRTextEdit_NO(textEdit); }

KRUIComponent_NO* KRNativePeerFactory::createTreeViewPeer(KRTreeView* treeView) { return new KRTreeView_NO(treeView); }

KRUIComponent_NO* KRNativePeerFactory::createListViewPeer(KRSysListView* listView) {
    return new KRSysListView_NO(listView);
}

KRUIComponent_NO* KRNativePeerFactory::createScrollAreaPeer(KRScrollArea* area) { return new KRScrollArea_NO(area); }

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
