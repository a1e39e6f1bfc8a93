#pragma once

#include "KRStringC.h"
#include "KRUIComponent.h"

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
    KRFrame(const KRFrame& other) = default;
    KRFrame& operator=(const KRFrame&) = delete;
    ~KRFrame() override;

    // The frame's id, set by its creator.
    const KRStringC* getComponentId() const override { return &m_id; }
    void setComponentId(const KRStringC& id) { m_id = id; }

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
    // Places the frame.
    void setFramePosition(const KRVec2i& position);
    KRVec2i getFramePosition() const { return getPosition(); }

private:
    KRStringC m_id;
    KRUIComponent* m_onTopOf = nullptr;
    bool m_isTopMost = false;
    bool m_modal = false;
    int m_frameStyle = 0;
    int m_popUpMode = 0;
};
