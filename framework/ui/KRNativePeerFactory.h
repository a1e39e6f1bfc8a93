#pragma once

class KREnumParamWidget;
class KRFloatingFrame;
class KRMainFrame;
class KRSMenu;
class KRSMenuComponent;
class KRSMenuComponent_NO_Qt;
class KRSMenu_NO;
class KRScrollArea;
class KRSysListView;
class KRTextEdit;
class KRTreeView;
class KRUIComponent;
class KRUIComponent_NO;
class KRUIComponentsMgr;
class KRUIComponentsMgr_NO;
class KRWindow3D;

// The one place where the framework makes the native peers of its UI
// objects. The base class makes the platform's (Qt) peers; a test installs a
// factory of its own (recording fake peers) so that component trees are
// exercised without a display. Every kind of peer added later gets its
// creation operation here.
class KRNativePeerFactory {
public:
    virtual ~KRNativePeerFactory() = default;

    // A peer bound to the component, without platform widget yet.
    virtual KRUIComponent_NO* createComponentPeer(KRUIComponent* component);
    // A floating frame's peer (a frame peer on the platform).
    virtual KRUIComponent_NO* createFramePeer(KRFloatingFrame* frame);
    // The main frame's peer, which builds the main window.
    virtual KRUIComponent_NO* createMainFramePeer(KRMainFrame* frame);
    // A 3D window's peer, which makes its OpenGL widget.
    virtual KRUIComponent_NO* createWindow3DPeer(KRWindow3D* window);
    // The text edit's peer (its platform editor).
    virtual KRUIComponent_NO* createTextEditPeer(KRTextEdit* textEdit);
    // The tree view's peer (its platform tree).
    virtual KRUIComponent_NO* createTreeViewPeer(KRTreeView* treeView);
    // The list view's peer (its platform list).
    virtual KRUIComponent_NO* createListViewPeer(KRSysListView* listView);
    // The scroll area's peer (its platform scroll area).
    virtual KRUIComponent_NO* createScrollAreaPeer(KRScrollArea* area);
    // The enum widget's peer (its combo box).
    virtual KRUIComponent_NO* createEnumWidgetPeer(KREnumParamWidget* widget);
    // The components manager's peer.
    virtual KRUIComponentsMgr_NO* createComponentsMgrPeer(KRUIComponentsMgr* mgr);
    // A menu's peer (its menu bar or pop-up menu) and a menu entry's (its
    // action or sub-menu); neither makes a platform object before its update.
    virtual KRSMenu_NO* createMenuPeer(KRSMenu* menu);
    virtual KRSMenuComponent_NO_Qt* createMenuEntryPeer(KRSMenuComponent* entry);

    // The factory in use: the installed one, else the platform's.
    static KRNativePeerFactory& current();
    // Installs a factory (not owned; null goes back to the platform's);
    // answers the previously installed one (null for the platform's).
    static KRNativePeerFactory* install(KRNativePeerFactory* factory);
};
