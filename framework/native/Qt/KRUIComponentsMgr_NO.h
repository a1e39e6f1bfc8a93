#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/math/KRVec2i.h"

class KRUIComponent;
class KRUIComponentsMgr;

// The components manager's native peer: the questions about the whole screen
// (cursor, screens, positions between components and the screen) and the
// hooks of the tree-modification bracket, which do nothing on this platform.
// Without a GUI application the screen answers are zero and the cursor is
// not moved.
class KRUIComponentsMgr_NO {
public:
    explicit KRUIComponentsMgr_NO(KRUIComponentsMgr* mgr) : m_mgr(mgr) {}
    virtual ~KRUIComponentsMgr_NO() = default;
    KRUIComponentsMgr_NO(const KRUIComponentsMgr_NO&) = delete;
    KRUIComponentsMgr_NO& operator=(const KRUIComponentsMgr_NO&) = delete;

    // Called when the manager opens and closes one bracket level.
    virtual void onStartComponentTreeModif() {}
    virtual void onEndComponentTreeModif() {}
    virtual void releaseMouseCapture() {}
    virtual void releaseFocus() {}

    // The cursor in screen coordinates. Virtual, like the conversions below,
    // so that a model test can stand a screen of its own in for the
    // platform's.
    virtual KRVec2i getMouseScreenPos() const;
    virtual void setMouseScreenPos(const KRVec2i& pos);
    // A point of the component to the screen and back, through the window
    // of the component or of its nearest ancestor with one; (0, 0) for a
    // null component or when no window is found.
    virtual KRVec2i componentToScreenPos(KRUIComponent* component, const KRVec2i& pos) const;
    virtual KRVec2i screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos) const;
    // The available geometry (screen without task bars) of the primary
    // screen: its size, and as a rectangle (right and bottom exclusive).
    KRPixSize getScreenSize() const;
    KRPixSize getVirtualScreenSize() const;
    KRPixRect getVirtualScreenRect() const;
    int getNumMonitors() const;

    KRUIComponentsMgr* getMgr() const { return m_mgr; }

private:
    KRUIComponentsMgr* m_mgr;
};
