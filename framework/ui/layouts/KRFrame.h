#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/KRUIComponent.h"

class KRBoolParam;
class KRFrameBase_NO;
class KRFrameEvent;
class KRMenuBar;

// What a close request of the platform window does.
enum _KRFrameCloseBehaviour : int {
    kKRFrameClose_Hide = 1,
    kKRFrameClose_RemoveFromTree = 2,
    kKRFrameClose_LetPlatformClose = 3,
    kKRFrameClose_QuitApplication = 4,
};

// A UI component that stands for one top-level window of the desktop
// program: the main window, a floating window, a pop-up, a dialog. It keeps
// the window's settings, which its native peer reads when it builds or
// updates the window, and runs the pop-up rules.
//
// Pop-up modes: 0 no pop-up; 1 closes as soon as the mouse leaves it; 2
// closes at a mouse button event outside it other than a release. The
// current pop-up is kept by KRUIComponentsInternal; a frame that is destroyed
// or leaves pop-up mode stops being it.
//
// Frame style bits: 0x04 custom frame (no title bar buttons, no title), 0x02
// with it no border at all; without 0x04: 0x20 tool window, 0x08 no minimise
// button, 0x10 no maximise button. Frames made for docking use 38.
class KRFrame : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KRFrame() = default;
    // A member-wise copy without the menu bar, which belongs to this frame
    // alone (two frames would delete it twice).
    KRFrame(const KRFrame& other);
    KRFrame& operator=(const KRFrame&) = delete;
    // Deletes the menu bar.
    ~KRFrame() override;

    // The frame's id, set by its creator.
    const KRStringC* getComponentId() const override { return &m_id; }
    void setComponentId(const KRStringC& id) { m_id = id; }

    // The window's menu bar, owned by the frame; null when none.
    KRMenuBar* getMenuBar() const { return m_menuBar; }
    // Attaches the bar (null is ignored; nothing when it is this frame's
    // already) after detaching the current one, which is not deleted: it is
    // answered, and its owner is the caller from then on.
    KRMenuBar* setMenuBar(KRMenuBar* bar);

    // The default layout, with the first child below the menu bar (a bar
    // taller than 200 pixels counts as 21, the height of one line).
    void layout() override;

    // The window title (counted); the peer is told of a change.
    void setTitle(KRTextResource* title);
    KRTextResource* getTitle() const { return m_title.get(); }

    void setOnCloseBehaviour(_KRFrameCloseBehaviour behaviour) { m_closeBehaviour = behaviour; }
    _KRFrameCloseBehaviour getOnCloseBehaviour() const { return m_closeBehaviour; }
    // A bool param that follows whether the window is open (not owned): a
    // close request sets it false, except one that quits the application.
    void setParamBoundToFrame(KRBoolParam* param) { m_boundParam = param; }
    KRBoolParam* getParamBoundToFrame() const { return m_boundParam; }
    // The peer's close request (type 3): a frame around a top window of the
    // shell closes it as its close button does (KRTopWindowHooks); any
    // other is handled as the close behaviour says. The event stays handled
    // unless the platform is to close the window.
    virtual void onFrameEvent(KRFrameEvent& event);

    void setModal(bool modal) { m_modal = modal; }
    bool getModal() const { return m_modal; }
    // The component whose window this window stays above (not owned).
    void setOnTopOf(KRUIComponent* component) { m_onTopOf = component; }
    KRUIComponent* getOnTopOf() const { return m_onTopOf; }
    // On top of the components manager's main frame (null without one).
    void setOnTopOfMainFrame();
    // The window stays above all windows; a peer already made is told.
    void setIsTopMost(bool topMost);
    bool getIsTopMost() const { return m_isTopMost; }
    void setFrameStyle(int style) { m_frameStyle = style; }
    int getFrameStyle() const { return m_frameStyle; }

    // The order in which frames came to the front: one shown, pressed or
    // activated later lies above one before it (the peer tells), and a
    // frame kept on top of another (getOnTopOf) always lies above that one.
    void noteBroughtToFront();
    long long getFrontOrder() const { return m_frontOrder; }
    // Raises the window, activates it when asked, and notes it.
    void bringToFront(bool activate);
    // True when a visible floating frame in front of this one overlaps it.
    bool isCoveredByFrameInFront() const;
    // The visible floating frame under the root that came to the front
    // last, other than `except`; null when there is none.
    static KRFrame* findFrontFloatingFrame(const KRUIComponent* except);

    // A non-zero mode makes the frame the current pop-up and clears its
    // automatic mouse capture; 0 leaves pop-up mode (the current pop-up is
    // cleared when it is this frame) and sets the automatic capture again.
    void setPopUpMode(int mode);
    int getPopUpMode() const { return m_popUpMode; }
    bool isPopUp() const { return m_popUpMode != 0; }
    // This frame becomes the current pop-up when there is none; then it is
    // shown.
    void startPopUp();
    // Takes the frame out of its parent inside a tree-modification bracket.
    void stopPopUp();

    // A button event outside the pop-up: in mode 2 anything but a release
    // closes it. Always true: the event goes no further.
    virtual bool onMouseButtonOutsideEvent(KRMouseEvent& event);
    // A move outside the pop-up: mode 1 closes it; otherwise the current
    // pop-up closes when closing at leave is allowed. Always true.
    virtual bool onMouseMoveOutsideEvent(KRMouseEvent& event);

    // The frame takes its main child's current size (nothing without one).
    void fitWithCurrentChildSize();
    // The outer window (decorations included) through the frame peer; the
    // component's own geometry without one.
    void setFrameSize(const KRPixSize& size);
    KRPixSize getFrameSize();
    void setFramePosition(const KRVec2i& position);
    KRVec2i getFramePosition();
    // Runs the window modally; -1 without a frame peer.
    int exec();

    // Placement. Centring in the main frame or on the mouse sets only the
    // component position; the others also move the window. The clamps keep
    // the frame inside the primary screen's available area.
    void centerInMainFrame();
    void centerOnMousePos(const KRVec2i& pos);
    void centerInPrimaryScreen(float fx, float fy, bool clampX, bool clampY);
    void centerInRect(const KRVec2i& pos, const KRPixSize& size, float fx, float fy, bool clampX, bool clampY);

    // Room layouts: a main frame stores its place, size and window state as
    // a frame item and takes them back from one; every frame has its
    // children stored too.
    void onStoreRoomLayout(KRStoreRoomLayoutEvent& event) override;
    void onBuildFromRoomLayout(KRBuildUIFromRoomLayoutEvent& event) override;

    // ---- The keyboard in the frame's window (KRFrameKeyboard.cpp) ----

    // Tab and Shift+Tab (Ctrl+Tab out of a text that takes Tab itself): the
    // keyboard focus goes to the next (or previous)
    // control of the window that takes it, in the tree's order, round from
    // the last to the first; false when the window has none. A control
    // drawn in the frame's window (a skinned button) gets the focus through
    // the window's own widget and shows it; one with a platform control of
    // its own (a text) gets the platform focus.
    bool moveKeyboardFocus(bool forward);
    // The window has just opened: its first control takes the focus.
    void focusFirstControl();
    // The control of this window that holds the focus; null when none does.
    KRUIComponent* getFocusedControl();
    // F6 (Shift+F6 back): the program's next visible window (the frames
    // under the root but pop-ups, in their order there, round) comes to the
    // front with the keyboard; false when there is no other.
    bool activateNextWindow(bool forward);
    // Keys the window's own widget receives go to the focused control drawn
    // in it (Space and Return press a button); a key it leaves, Escape among
    // them, goes to the frame's main component (a top window's container
    // closes its window on Escape).
    void onKeyEvent(KRKeyEvent& event) override;

    // The background in the style's background colour.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onMouseMoveEvent(KRMouseEvent& event) override;

private:
    // The peer when it is a frame peer; null otherwise.
    KRFrameBase_NO* framePeer();
    bool liesInFrontOf(const KRFrame& other) const;
    // The size placement works with: the outer window's, or the component's
    // when that is unknown.
    KRPixSize placementSize();
    void placeAt(const KRVec2i& position);
    void focusControl(KRUIComponent* control);
    void clampToPrimaryScreen(KRVec2i& position, const KRPixSize& size, bool clampX, bool clampY) const;

    KRStringC m_id;
    KRMenuBar* m_menuBar = nullptr;
    KRCountedPtr<KRTextResource> m_title;
    _KRFrameCloseBehaviour m_closeBehaviour = kKRFrameClose_RemoveFromTree;
    KRBoolParam* m_boundParam = nullptr;
    KRUIComponent* m_onTopOf = nullptr;
    bool m_isTopMost = false;
    bool m_modal = false;
    int m_frameStyle = 0;
    int m_popUpMode = 0;
    long long m_frontOrder = 0;
};
