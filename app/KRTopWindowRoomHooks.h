#pragma once

#include "framework/ui/layouts/KRRoomHooks.h"

// The room manager's way to the top windows: the registered classes by id,
// their windows placed for a room being rebuilt, and the closing of the
// customizable ones before a rebuild. The program shell installs one at
// start-up (KRRoomHooks::install).
class KRTopWindowRoomHooks : public KRRoomHooks {
public:
    void getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRSafeUICompPtr>& out) override;
    // Through the window's class, mode 2: the room layout is not stored
    // while the room is being rebuilt.
    void closeIfCustomizable(KRUIComponent* topWindow) override;
    // Only singleton classes have ids that rooms can name.
    bool hasTopWindowClass(const KRStringC& classId) override;
    // The layout is stored once the whole room is rebuilt, not per window.
    KRCountedPtr<KRUIComponent> getWindowInContainer(const KRStringC& classId, int type) override;
    // Collapses or expands the container and gives it the room's expanded
    // size; a component that is no top-window container is left alone.
    void setContainerState(KRUIComponent* container, bool collapsed, const KRVec2i& expandedSize) override;
    void setSwitchMode(const KRStringC& classId, int mode) override;
    // The class closes the window it keeps, which is normally the one in
    // the container; a class that keeps none closes nothing.
    void closeTopWindowInContainer(KRUIComponent* component) override;
};
