#pragma once

class KRSMenuComponent;
class KRVec2i;

// What a menu tells its listeners (every operation empty by default).
class KRSMenuListener {
public:
    virtual void onMenuComponentPressed(KRSMenuComponent*) {}
    // An entry of the menu's tree was chosen.
    virtual void onTriggered(KRSMenuComponent*) {}
    // The pointer is over an entry.
    virtual void onHovered(KRSMenuComponent*) {}
    // The menu's own pop-up menu opens or closes (not its sub-menus).
    virtual void onAboutToShow() {}
    virtual void onAboutToHide() {}
    virtual void onCustomContextMenuRequested(const KRVec2i&) {}

protected:
    // Listeners are not deleted through this interface.
    ~KRSMenuListener() = default;
};
