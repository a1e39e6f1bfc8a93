#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/layouts/KRSMenuComponent.h"

class KRBoolParam;
class KRCommand;
class KREnumParam;
class KRFrame;
class KRSMenuListener;
class KRSMenu_NO;
class KRSSubMenu;
class KRTextResource;

// Where a new entry goes among a target entry's children: kind 0 at the end;
// 1 right after, 2 right before the reference entry, given by pointer or,
// when the pointer is null, by id (switch param, command or sub-menu title,
// looked up in the target's subtree). A reference that is not a direct child
// of the target puts the entry at the end; so does any other kind.
class KRSMenuPlacement {
public:
    KRSMenuPlacement() = default;
    KRSMenuPlacement(int where, KRSMenuComponent* entry) : kind(where), reference(entry) {}
    KRSMenuPlacement(int where, const KRStringC& entryId) : kind(where), referenceId(entryId) {}

    int kind = 0;
    KRSMenuComponent* reference = nullptr;
    KRStringC referenceId;
};

// A menu: the root of a tree of entries, with the frame it belongs to (not
// owned; a menu with a frame shows as that frame's menu bar, one without as
// a pop-up menu, as decided when its platform menu is first built) and its
// listeners (not owned). The add operations make an entry and insert it into
// the sub-menu given (null: the root) at the placement (null: at the end).
class KRSMenu : public virtual KRSMenuComponent {
    KR_TYPED_DECLARE();

    KRSMenu() = default;
    // An empty menu: no frame, entries, listeners or peer are shared.
    KRSMenu(const KRSMenu& other);
    KRSMenu& operator=(const KRSMenu&) = delete;
    ~KRSMenu() override;

    // The menu's peer, made on first use.
    KRSMenu_NO* getMenuNO();

    // Stores the frame and lets the peer attach the bar to its window.
    void setFrame_internal(KRFrame* frame);
    KRFrame* getFrame() const { return m_frame; }

    // Always true.
    bool addMenuComponent(KRSMenuComponent* entry, KRSSubMenu* subMenu, const KRSMenuPlacement* placement);
    KRSSubMenu* addNewSubMenu(const KRTextResource* title, KRSSubMenu* subMenu, const KRSMenuPlacement* placement);
    // Null, making nothing, when no command has the id.
    KRSMenuComponent* addNewMenuComponent_Cmd(const KRStringC& id, KRSSubMenu* subMenu,
                                              const KRSMenuPlacement* placement);
    // An entry for a new script command of that id; null when none was made.
    KRSMenuComponent* addNewMenuComponent_ScriptCmd(const KRStringC& id, const KRStringW& script, KRSSubMenu* subMenu,
                                                    const KRSMenuPlacement* placement);
    KRSMenuComponent* addNewMenuComponent_ScriptCmd(const KRStringC& id, const KRStringC& script, KRSSubMenu* subMenu,
                                                    const KRSMenuPlacement* placement);
    // Null, making nothing, when the main pool has no bool param of that id.
    KRSMenuComponent* addNewMenuComponent_Switch(const KRStringC& id, KRSSubMenu* subMenu,
                                                 const KRSMenuPlacement* placement);
    // A command entry when a command has the id, else as _Switch.
    KRSMenuComponent* addNewMenuComponent(const KRStringC& id, KRSSubMenu* subMenu, const KRSMenuPlacement* placement);
    KRSMenuComponent* addNewMenuComponent(const KRCommand* command, KRSSubMenu* subMenu,
                                          const KRSMenuPlacement* placement);
    KRSMenuComponent* addNewMenuComponent(KRBoolParam* param, KRSSubMenu* subMenu, const KRSMenuPlacement* placement);
    KRSMenuComponent* addNewMenuComponent(KREnumParam* param, int item, KRSSubMenu* subMenu,
                                          const KRSMenuPlacement* placement);
    KRSMenuComponent* addNewMenuSeparator(KRSSubMenu* subMenu, const KRSMenuPlacement* placement);

    // The first sub-menu of that title id, in pre-order; null when none.
    KRSSubMenu* findSubMenu(const KRStringC& id);
    // The first switch or command entry of that id; null when none.
    KRSMenuComponent* findMenuComponent(const KRStringC& id);

    // A listener added twice hears every signal twice.
    void addListener(KRSMenuListener* listener);
    // Removes the first occurrence; safe from inside a listener call (a
    // listener removed during a signal is not called by it afterwards).
    void removeListener(KRSMenuListener* listener);
    void signalMenuComponentPressed(KRSMenuComponent* entry);
    void signalTriggered(KRSMenuComponent* entry);
    void signalHovered(KRSMenuComponent* entry);
    void signalAboutToShow();
    void signalAboutToHide();
    void signalCustomContextMenuRequested(const KRVec2i& position);

    // Builds what is missing, then opens the pop-up menu at the screen
    // position (null: at the mouse): popup returns at once, exec when the
    // menu has closed. A menu shown as a menu bar opens nothing.
    void popupContextMenu(const KRVec2i* position);
    void execContextMenu(const KRVec2i* position);
    bool isOpen();
    // The platform menu's height and size; 0 and (0, 0) while there is none.
    int getHeight();
    KRVec2i getSize();
    // Removes and deletes every entry and empties the pop-up menu, so that
    // the next showing rebuilds it.
    void clear();
    void updateEnabledFlagOnAllMenuComponents();
    // Builds what is missing and attaches a bar to its main window.
    void updateSystemMenu();

protected:
    KRSMenuComponent_NO_Qt* createPeer() override;

private:
    KRSMenuComponent* insertInto(KRSMenuComponent* entry, KRSSubMenu* subMenu, const KRSMenuPlacement* placement);
    template <typename Call>
    void fire(Call call);

    KRFrame* m_frame = nullptr;
    KRArray<KRSMenuListener*> m_listeners;
};

// The bar a frame carries.
class KRMenuBar : public virtual KRSMenu {
    KR_TYPED_DECLARE();

    KRMenuBar() = default;
    KRMenuBar(const KRMenuBar& other)
        : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), KRSMenu(other) {}
    ~KRMenuBar() override = default;
};

// A menu shown at a point on request.
class KRContextMenu : public virtual KRSMenu {
    KR_TYPED_DECLARE();

    KRContextMenu() = default;
    KRContextMenu(const KRContextMenu& other)
        : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), KRSMenu(other) {}
    ~KRContextMenu() override = default;
};
