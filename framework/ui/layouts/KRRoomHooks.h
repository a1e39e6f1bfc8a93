#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRInstalledHooks.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/KRSafeUICompPtr.h"

class KRUIComponent;

// What the room manager needs of the top windows, which the program shell
// above this layer defines: the registered top-window classes, the windows
// they put into containers, and the closing of the customizable ones. The
// shell installs its implementation at start-up; without one (and in tests
// that install none) there is no top-window class and no top window.
class KRRoomHooks : public KRInstalledHooks<KRRoomHooks> {
public:
    virtual ~KRRoomHooks() = default;

    // Every top window below the component.
    virtual void getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRSafeUICompPtr>& out) = 0;
    // Closes the top window through its class (mode 2) when it sits in a
    // top-window container, is customizable and has a class.
    virtual void closeIfCustomizable(KRUIComponent* topWindow) = 0;
    virtual bool hasTopWindowClass(const KRStringC& classId) = 0;
    // The class's window in a top-window container, made when needed: with
    // type 2 the caller adds the result under a parent of its choice, with
    // type 0 the class places it itself. Null when no window can be had.
    virtual KRCountedPtr<KRUIComponent> getWindowInContainer(const KRStringC& classId, int type) = 0;
    // Collapses the container when asked and gives it its expanded size;
    // nothing for a component that is no top-window container.
    virtual void setContainerState(KRUIComponent* container, bool collapsed, const KRVec2i& expandedSize) = 0;
    virtual void setSwitchMode(const KRStringC& classId, int mode) = 0;
    // When the component is a top-window container whose window has a
    // class, that class closes its window (mode 2); anything else is left
    // alone. The default knows no container.
    virtual void closeTopWindowInContainer(KRUIComponent*) {}
};
