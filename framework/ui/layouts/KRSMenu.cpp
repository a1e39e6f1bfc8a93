/*
 * Builds a menu from commands, switches, enumeration items, sub menus and separators, and passes
 * what concerns the shown menu to its native peer. The add methods look up an id where needed,
 * make the entry and give it to insertInto, which picks the sub menu or this menu. The signal
 * methods go through fire to the listeners. The peer is fetched for each call and may be missing:
 * actions are then skipped and questions answered with false or zero.
 */
#include "framework/ui/layouts/KRSMenu.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/core/KRStringServer.h"
#include "framework/native/Qt/KRSMenu_NO.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/layouts/KRSMenuCommandComponent.h"
#include "framework/ui/layouts/KRSMenuEnumSwitchComponent.h"
#include "framework/ui/layouts/KRSMenuListener.h"
#include "framework/ui/layouts/KRSMenuSeparator.h"
#include "framework/ui/layouts/KRSMenuSwitchComponent.h"
#include "framework/ui/layouts/KRSSubMenu.h"

KR_TYPED_DEFINE(KRSMenu, KRSMenuComponent);
KR_TYPED_DEFINE(KRMenuBar, KRSMenu);
KR_TYPED_DEFINE(KRContextMenu, KRSMenu);

namespace {

KRCommand* findCommand(const KRStringC& id) {
    return KRCommandMgr::s_mgr ? KRCommandMgr::s_mgr->findCommand(id) : nullptr;
}

KRBoolParam* findBoolParam(const KRStringC& id) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool ? pool->findBoolParam(id) : nullptr;
}

}  // namespace

// The native base is default-constructed, so the copy does not share the other menu's peer, which
// was made for that menu. Listeners and frame are not copied either.
KRSMenu::KRSMenu(const KRSMenu& other) : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other) {}

KRSMenu::~KRSMenu() { m_listeners.clear(); }

KRSMenuComponent_NO_Qt* KRSMenu::createPeer() { return KRNativePeerFactory::current().createMenuPeer(this); }

// Null both when there is no native object and when it is of another type, so callers test the
// result.
KRSMenu_NO* KRSMenu::getMenuNO() { return dynamic_cast<KRSMenu_NO*>(getNativeObject()); }

void KRSMenu::setFrame_internal(KRFrame* frame) {
    // The frame is kept even without a peer; a peer present now is told to update its attachment.
    m_frame = frame;
    if (KRSMenu_NO* peer = getMenuNO()) {
        peer->updateFrameAttachement();
    }
}

// A null subMenu means this menu. The entry is returned so that the add methods can end with this
// call; the cast gives both branches one pointer type.
KRSMenuComponent* KRSMenu::insertInto(KRSMenuComponent* entry, KRSSubMenu* subMenu, const KRSMenuPlacement* placement) {
    KRSMenuComponent* target = subMenu ? static_cast<KRSMenuComponent*>(subMenu) : this;
    target->insertMenuComponent(entry, placement);
    return entry;
}

bool KRSMenu::addMenuComponent(KRSMenuComponent* entry, KRSSubMenu* subMenu, const KRSMenuPlacement* placement) {
    insertInto(entry, subMenu, placement);
    return true;
}

KRSSubMenu* KRSMenu::addNewSubMenu(const KRTextResource* title, KRSSubMenu* subMenu,
                                   const KRSMenuPlacement* placement) {
    auto* entry = new KRSSubMenu();
    entry->setTitle(title);
    insertInto(entry, subMenu, placement);
    return entry;
}

KRSMenuComponent* KRSMenu::addNewMenuComponent_Cmd(const KRStringC& id, KRSSubMenu* subMenu,
                                                   const KRSMenuPlacement* placement) {
    KRCommand* command = findCommand(id);
    // An unknown id inserts nothing and gives null, so a caller must test the result before using
    // the entry.
    return command ? addNewMenuComponent(command, subMenu, placement) : nullptr;
}

KRSMenuComponent* KRSMenu::addNewMenuComponent_ScriptCmd(const KRStringC& id, const KRStringW& script,
                                                         KRSSubMenu* subMenu, const KRSMenuPlacement* placement) {
    KRCommand* command = KRCommandMgr::s_mgr ? KRCommandMgr::s_mgr->createScriptCommand(id, id, script) : nullptr;
    return command ? addNewMenuComponent(command, subMenu, placement) : nullptr;
}

KRSMenuComponent* KRSMenu::addNewMenuComponent_ScriptCmd(const KRStringC& id, const KRStringC& script,
                                                         KRSSubMenu* subMenu, const KRSMenuPlacement* placement) {
    return addNewMenuComponent_ScriptCmd(id, KRStringServer::fromNonUnicode(script), subMenu, placement);
}

KRSMenuComponent* KRSMenu::addNewMenuComponent_Switch(const KRStringC& id, KRSSubMenu* subMenu,
                                                      const KRSMenuPlacement* placement) {
    KRBoolParam* param = findBoolParam(id);
    return param ? addNewMenuComponent(param, subMenu, placement) : nullptr;
}

// Commands are tried first. If an id names both a command and a switch parameter, this makes the
// command's entry, and addNewMenuComponent_Switch is the way to the parameter.
KRSMenuComponent* KRSMenu::addNewMenuComponent(const KRStringC& id, KRSSubMenu* subMenu,
                                               const KRSMenuPlacement* placement) {
    if (KRCommand* command = findCommand(id)) {
        return addNewMenuComponent(command, subMenu, placement);
    }
    return addNewMenuComponent_Switch(id, subMenu, placement);
}

KRSMenuComponent* KRSMenu::addNewMenuComponent(const KRCommand* command, KRSSubMenu* subMenu,
                                               const KRSMenuPlacement* placement) {
    auto* entry = new KRSMenuCommandComponent();
    entry->setCommand(command);
    return insertInto(entry, subMenu, placement);
}

KRSMenuComponent* KRSMenu::addNewMenuComponent(KRBoolParam* param, KRSSubMenu* subMenu,
                                               const KRSMenuPlacement* placement) {
    auto* entry = new KRSMenuSwitchComponent();
    entry->setParam(param);
    return insertInto(entry, subMenu, placement);
}

KRSMenuComponent* KRSMenu::addNewMenuComponent(KREnumParam* param, int item, KRSSubMenu* subMenu,
                                               const KRSMenuPlacement* placement) {
    // One entry stands for one item, so offering three items of a parameter takes three calls.
    auto* entry = new KRSMenuEnumSwitchComponent();
    entry->setParam(param, item);
    return insertInto(entry, subMenu, placement);
}

KRSMenuComponent* KRSMenu::addNewMenuSeparator(KRSSubMenu* subMenu, const KRSMenuPlacement* placement) {
    return insertInto(new KRSMenuSeparator(), subMenu, placement);
}

KRSSubMenu* KRSMenu::findSubMenu(const KRStringC& id) {
    // A found entry that is not a sub menu becomes null through the cast.
    return dynamic_cast<KRSSubMenu*>(findMenuComponent_Rec(id, false, false, true));
}

KRSMenuComponent* KRSMenu::findMenuComponent(const KRStringC& id) {
    return findMenuComponent_Rec(id, true, true, false);
}

// Duplicates are kept: a listener added twice is called twice and needs two removals.
void KRSMenu::addListener(KRSMenuListener* listener) { m_listeners.push_back(listener); }

void KRSMenu::removeListener(KRSMenuListener* listener) {
    const long long at = m_listeners.find(listener);
    if (at >= 0) {
        m_listeners.erase(m_listeners.begin() + at);
    }
}

// Works on a copy so that listeners may add or remove listeners while being called. With A, B and
// C listed, if A removes B and adds D, then C is still called, B is not, and D waits for the next
// signal. The menu itself must live until the loop ends, as m_listeners is searched before each
// call.
template <typename Call>
void KRSMenu::fire(Call call) {
    // The listeners of the signal's start; one removed meanwhile is skipped.
    const KRArray<KRSMenuListener*> listeners = m_listeners;
    for (KRSMenuListener* listener : listeners) {
        if (listener && m_listeners.find(listener) >= 0) {
            call(*listener);
        }
    }
}

void KRSMenu::signalMenuComponentPressed(KRSMenuComponent* entry) {
    fire([entry](KRSMenuListener& listener) { listener.onMenuComponentPressed(entry); });
}

void KRSMenu::signalTriggered(KRSMenuComponent* entry) {
    fire([entry](KRSMenuListener& listener) { listener.onTriggered(entry); });
}

void KRSMenu::signalHovered(KRSMenuComponent* entry) {
    fire([entry](KRSMenuListener& listener) { listener.onHovered(entry); });
}

void KRSMenu::signalAboutToShow() {
    fire([](KRSMenuListener& listener) { listener.onAboutToShow(); });
}

void KRSMenu::signalAboutToHide() {
    fire([](KRSMenuListener& listener) { listener.onAboutToHide(); });
}

void KRSMenu::signalCustomContextMenuRequested(const KRVec2i& position) {
    fire([&position](KRSMenuListener& listener) { listener.onCustomContextMenuRequested(position); });
}

void KRSMenu::popupContextMenu(const KRVec2i* position) {
    if (KRSMenu_NO* peer = getMenuNO()) {
        // The peer is brought up to date before it opens, so that the menu shows the present
        // entries.
        peer->update();
        peer->popup(position);
    }
}

void KRSMenu::execContextMenu(const KRVec2i* position) {
    if (KRSMenu_NO* peer = getMenuNO()) {
        peer->update();
        peer->exec(position);
    }
}

bool KRSMenu::isOpen() {
    KRSMenu_NO* peer = getMenuNO();
    return peer && peer->isOpen();
}

int KRSMenu::getHeight() {
    KRSMenu_NO* peer = getMenuNO();
    return peer ? peer->getHeight() : 0;
}

KRVec2i KRSMenu::getSize() {
    KRSMenu_NO* peer = getMenuNO();
    return peer ? peer->getSize() : KRVec2i(0, 0);
}

void KRSMenu::clear() {
    // Both sides have to be emptied: the first call drops the framework's entries, the peer's
    // clear the native ones. The listeners stay registered.
    removeChildren_Rec();
    if (KRSMenu_NO* peer = getMenuNO()) {
        peer->clear();
    }
}

void KRSMenu::updateEnabledFlagOnAllMenuComponents() {
    if (KRSMenu_NO* peer = getMenuNO()) {
        peer->updateEnabledFlagOnAllMenuComponents();
    }
}

void KRSMenu::updateSystemMenu() {
    if (KRSMenu_NO* peer = getMenuNO()) {
        // Unlike a popup, this opens nothing; it refreshes the entries and then the attachment to
        // the frame.
        peer->update();
        peer->updateFrameAttachement();
    }
}
