#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"

class KRSMenu;
class MyMenuSlots;
class QPoint;

// The peer of a whole menu: its platform object is a menu bar when the menu
// has a frame at its first build, a pop-up menu otherwise, and does not
// change kind afterwards. A slot holder brings the platform menu's signals
// back to the menu's listeners. A bar given to a main window becomes that
// window's child; whichever of the two goes first, the bar is deleted once.
class KRSMenu_NO : public KRSMenuComponent_NO_Qt {
    KR_TYPED_DECLARE();

    // Unbound: every operation does nothing.
    KRSMenu_NO();
    explicit KRSMenu_NO(KRSMenu* menu);
    KRSMenu_NO(const KRSMenu_NO& other);
    KRSMenu_NO& operator=(const KRSMenu_NO&) = delete;
    ~KRSMenu_NO() override;

    // Builds the platform menu when there is none (or rebuilds a pop-up menu
    // left without visible items), then the top-level entries.
    void update() override;
    // Hands a menu bar to its frame's main window.
    virtual void updateFrameAttachement();
    virtual void onTriggered(QAction* action);
    virtual void onHovered(QAction* action);
    virtual void onAboutToShow();
    virtual void onAboutToHide();
    virtual void onCustomContextMenuRequested(const QPoint& position);

    // Pop-up menus only: opens at the screen position (null: at the mouse,
    // staying on top); popup returns at once, exec when the menu closed.
    void popup(const KRVec2i* position);
    void exec(const KRVec2i* position);
    bool isOpen();
    // Empties a pop-up menu (a bar stays as it is).
    void clear();
    void updateEnabledFlagOnAllMenuComponents();
    int getHeight() const;
    KRVec2i getSize() const;

    KRSMenu* getMenu() const;

private:
    // The entry whose action it is; null for other actions.
    KRSMenuComponent* entryOf(QAction* action) const;

    MyMenuSlots* m_slots = nullptr;
};
