#include "app/KRAppFmkHooks.h"

#include "app/KRComputerInfoWindow.h"
#include "app/KRFileDialogServer.h"
#include "app/KRPauseServer.h"
#include "app/KRPrefWindow.h"
#include "app/KRReplayMgr.h"
#include "app/KRReplayScriptWindow.h"
#include "app/KRScriptWindow.h"
#include "app/KRTopWindowClass.h"
#include "app/KRUICompTreeDebuggerTopWindow.h"
#include "app/KRUIEventTrackerTopWindow.h"
#include "app/KRUndoRedoStackWindow.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParam.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRFontMgr.h"
#include "framework/ui/KRGLBufferMgr.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIPrefs.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRSSubMenu.h"
#include "framework/ui/widgets/KRWidgetFactory.h"

namespace {

// Every application object of the desktop build reaches the program's user
// interface from the start.
[[maybe_unused]] const bool g_installed = (KRApplicationHooks::install(&KRAppFmkHooks::instance()), true);

// The framework's own top-window classes: how each registers its record and
// forgets it again. Registered in this order, so the "Windows" menu lists
// them so.
struct FmkTopWindowClass {
    void (*registerClass)();
    void (*forgetClass)();
};

const FmkTopWindowClass kFmkTopWindowClasses[] = {
    {&KRReplayScriptWindow::registerTopWindowClass, &KRReplayScriptWindow::forgetTopWindowClass},
    {&KRUIEventTrackerTopWindow::registerTopWindowClass, &KRUIEventTrackerTopWindow::forgetTopWindowClass},
    {&KRUICompTreeDebuggerTopWindow::registerTopWindowClass, &KRUICompTreeDebuggerTopWindow::forgetTopWindowClass},
    {&KRUndoRedoStackWindow::registerTopWindowClass, &KRUndoRedoStackWindow::forgetTopWindowClass},
    {&KRPrefWindow::registerTopWindowClass, &KRPrefWindow::forgetTopWindowClass},
    {&KRComputerInfoWindow::registerTopWindowClass, &KRComputerInfoWindow::forgetTopWindowClass},
    {&KRScriptWindow::registerTopWindowClass, &KRScriptWindow::forgetTopWindowClass},
};

// The text resource of that id, made with the id as its text when there is
// none, so that a script's menu shows at least its name.
KRTextResource* titleFor(const KRStringC& name) {
    if (KRTextResource* title = KRResourceServer::findTextRsc(name)) {
        return title;
    }
    KRResourceServer::addTextRsc(new KRTextResource(name, KRStringW(name)));
    return KRResourceServer::findTextRsc(name);
}

KRMenuBar* mainMenuBar() {
    KRFrame* mainFrame = KRApplication::getMainFrame_Static();
    return mainFrame != nullptr ? mainFrame->getMenuBar() : nullptr;
}

}  // namespace

void KRAppFmkHooks::createUIManagers() {
    // Made before any command can run: every execution asks it whether to
    // record a replay line.
    KRReplayMgr::s_mgr = new KRReplayMgr();
    if (KRUIComponentsMgr::s_mgr == nullptr) {
        KRUIComponentsMgr::s_mgr = new KRUIComponentsMgr();
    }
    // The UI server makes its widgets for commands and params through it.
    KRWidgetFactory::installShared();
    if (KRFontMgr::s_mgr == nullptr) {
        KRFontMgr::s_mgr = new KRFontMgr();
        KRFontMgr::s_mgr->loadFonts();
    }
    // The skin images are built by the program once its image resources are
    // loaded (KRGUIStyleMgr::init); the framework only owns the instance.
    if (KRGUIStyleMgr::s_mgr == nullptr) {
        KRGUIStyleMgr::s_mgr = new KRGUIStyleMgr();
    }
    KRRoomMgr::initSingleton();
    KRAdvancedEventsMgr::initMgr();
    KRHotKeyMgr::initShortCutMgr();
}

void KRAppFmkHooks::initUIPrefs() { KRUIPrefs::initPrefs(); }

void KRAppFmkHooks::beforePlatformStart() {
    KRUIComponentsInternal::onInitApp();
    KRGLBufferMgr::onInitApp();
}

void KRAppFmkHooks::afterPlatformStart(bool backgroundMode) {
    if (!backgroundMode) {
        KRUIComponentsInternal::initDefaultFont();
    }
}

void KRAppFmkHooks::createUIPreferences() {
    if (KRUIPrefs::s_prefs != nullptr) {
        KRUIPrefs::s_prefs->createPreferences();
    }
}

void KRAppFmkHooks::buildReplayParams() {
    if (KRReplayMgr::s_mgr) {
        KRReplayMgr::s_mgr->buildParams();
    }
}

void KRAppFmkHooks::registerFmkTopWindowClasses() {
    for (const FmkTopWindowClass& entry : kFmkTopWindowClasses) {
        entry.registerClass();
    }
}

void KRAppFmkHooks::buildFmkHotKeys() {
    if (KRHotKeyMgr::s_mgr == nullptr) {
        return;
    }
    KRHotKeyContext* root = KRHotKeyMgr::s_mgr->getRootContext();
    root->addHotKey(90, kKRModifierControl, KRStringC("undo"), false);
    root->addHotKey(90, kKRModifierControl | kKRModifierShift, KRStringC("redo"), false);
    root->addHotKey(89, kKRModifierControl, KRStringC("redo"), false);
    root->addHotKey(453, 0, KRStringC("repeat"), false);
    root->addHotKey(80, 0, KRStringC("pref-window"), false);
}

void KRAppFmkHooks::releaseUIPreferences() {
    if (KRUIPrefs::s_prefs != nullptr) {
        KRUIPrefs::s_prefs->releasePreferences();
    }
}

void KRAppFmkHooks::releaseReplayParams() {
    if (KRReplayMgr::s_mgr) {
        KRReplayMgr::s_mgr->releaseParams();
    }
}

void KRAppFmkHooks::forgetFmkTopWindowClasses() {
    for (const FmkTopWindowClass& entry : kFmkTopWindowClasses) {
        entry.forgetClass();
    }
}

void KRAppFmkHooks::releaseUIPrefs() { KRUIPrefs::releasePrefs(); }

void KRAppFmkHooks::releaseUIManagers() {
    // While the components manager can still take its frame out of the tree.
    KRPauseServer::releasePauseWindow();
    KRReplayMgr::s_mgr = nullptr;
    // Before the components it still watches.
    KRAdvancedEventsMgr::releaseMgr();
    KRRoomMgr::releaseSingleton();
    KRHotKeyMgr::releaseShortCutMgr();
    delete m_contextMenu;
    m_contextMenu = nullptr;
    delete KRUIComponentsMgr::s_mgr;
    KRUIComponentsMgr::s_mgr = nullptr;
    KRWidgetFactory::uninstallShared();
    delete KRGUIStyleMgr::s_mgr;
    KRGUIStyleMgr::s_mgr = nullptr;
    delete KRFontMgr::s_mgr;
    KRFontMgr::s_mgr = nullptr;
    KRGLBufferMgr::onReleaseApp();
    KRUIComponentsInternal::releaseDefaultFont();
}

bool KRAppFmkHooks::isEndingTreeModif() const {
    return KRUIComponentsMgr::s_mgr != nullptr && KRUIComponentsMgr::s_mgr->isEndingTreeModif();
}

void KRAppFmkHooks::backInEventLoop(KRBackInEventLoopEvent& event) {
    KRPauseServer::backInMainLoop(event);
    if (KRUIComponentsMgr::s_mgr != nullptr) {
        KRUIComponentsMgr::s_mgr->backInEventLoop(event);
    }
}

void KRAppFmkHooks::updateSystemMenu() {
    if (KRMenuBar* bar = mainMenuBar()) {
        bar->updateSystemMenu();
    }
}

void KRAppFmkHooks::onUndoRedoStackModif() { KRUndoRedoStackWindow::onUndoRedoStackModif(); }

KRFrame* KRAppFmkHooks::getMainFrame() {
    return KRUIComponentsMgr::s_mgr != nullptr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
}

KRContextMenu* KRAppFmkHooks::getContextMenu() {
    if (m_contextMenu == nullptr) {
        m_contextMenu = new KRContextMenu();
    }
    return m_contextMenu;
}

void KRAppFmkHooks::showMessage(const KRStringC& title, const KRStringC& text) {
    KRMessageBox::messageBox(title, text);
}

void KRAppFmkHooks::resetHotKeys() {
    if (KRHotKeyMgr::s_mgr != nullptr) {
        KRHotKeyMgr::s_mgr->resetShortCuts();
    }
}

void KRAppFmkHooks::resetRoomLayouts(bool currentRoomOnly) {
    KRRoomMgr* rooms = KRRoomMgr::s_mgr;
    if (rooms == nullptr) {
        return;
    }
    // Without a current room there is no room to reset: a null room would
    // reset them all.
    if (currentRoomOnly && rooms->getCurrentRoom() == nullptr) {
        return;
    }
    rooms->resetLayoutingToDefault(currentRoomOnly ? rooms->getCurrentRoom() : nullptr);
}

void KRAppFmkHooks::chooseScriptFile(KRStringW& file) {
    KRFileDialogServer::openFileDialog(file, KRStringW("py (*.py)"), 0, KRStringW(), KRStringC("ExecuteScriptFile"),
                                       KRStringW("Open"), nullptr);
}

bool KRAppFmkHooks::addMenuEntry(MenuEntryKind kind, const KRStringC& name, const KRStringC& parentId,
                                 const KRStringC& after, const KRStringC& before) {
    KRMenuBar* bar = mainMenuBar();
    if (bar == nullptr) {
        return false;
    }
    KRSSubMenu* parent = parentId.empty() ? nullptr : bar->findSubMenu(parentId);
    KRSMenuPlacement placement;
    if (!after.empty()) {
        placement = KRSMenuPlacement(1, after);
    } else if (!before.empty()) {
        placement = KRSMenuPlacement(2, before);
    }
    switch (kind) {
        case kSwitchEntry:
            bar->addNewMenuComponent_Switch(name, parent, &placement);
            break;
        case kCommandEntry:
            bar->addNewMenuComponent_Cmd(name, parent, &placement);
            break;
        case kSeparatorEntry:
            bar->addNewMenuSeparator(parent, &placement);
            break;
        default:
            bar->addNewSubMenu(titleFor(name), parent, &placement);
            break;
    }
    return true;
}

KRPrefWindow* KRAppFmkHooks::getPrefWindow(KRCountedPtr<KRCounted>& held) {
    if (auto* window = dynamic_cast<KRPrefWindow*>(held.get())) {
        return window;
    }
    KRCountedPtr<KRPrefWindow> window(new KRPrefWindow());
    held = window.get();
    window->buildContent();
    if (KRTopWindowClass* record = KRPrefWindow::m_topWindowClassStatic) {
        record->takeAlreadyBuiltWindow(window.get());
        record->setFlags(record->getFlags() | KRTopWindowClass::kFlagKeepWindow);
    }
    return window.get();
}

KRUIComponent* KRAppFmkHooks::prefWindowComponent(KRCounted* held) { return dynamic_cast<KRPrefWindow*>(held); }

void KRAppFmkHooks::setParamsUnderAsPreference(KRUIComponent* component) {
    if (!component) {
        return;
    }
    KRExecutiveLayerObject* object = nullptr;
    if (KRUIWidgetFactory::current().getWidgetObject(component, object)) {
        if (auto* param = dynamic_cast<KRParam*>(object)) {
            param->addFlags(KRParam::kPreference);
        }
    }
    for (int i = 0; i < component->getNumChildren(); ++i) {
        setParamsUnderAsPreference(component->getChild(i));
    }
}

KRAppFmkHooks& KRAppFmkHooks::instance() {
    static KRAppFmkHooks hooks;
    return hooks;
}
