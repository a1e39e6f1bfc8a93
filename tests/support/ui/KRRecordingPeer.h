#pragma once

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

// A component peer that logs every call to KRUITestLog and fakes the
// platform: it may claim a system window of its own and keeps a focus flag.
// update() clears the component's pending flag, as every peer must.
class KRRecordingPeer : public KRUIComponent_NO {
public:
    explicit KRRecordingPeer(KRUIComponent* component);

    // The peer answers as if it held a platform window.
    bool systemWindow = false;
    bool focused = false;

    void update() override;
    bool isUsingSystemWindow() override { return systemWindow; }
    bool mustStopRecursivePainting() override { return systemWindow; }
    void onComponentReparented(KRUIComponent* oldParent) override;
    void onPositionChanged() override;
    void onSizeChanged() override;
    void updateRelativePos() override;
    void onVisibilityChanged(bool visible) override;
    bool onPaintImmediatly() override;
    bool onAskRepaint() override;
    bool onAskPartialRepaint(const KRPixRect& rect) override;
    bool hasFocus() override { return focused; }
    void requestFocus() override;
    void releaseFocus() override;

private:
    void log(const char* what) const;
};

// The components manager's peer, counting the bracket hooks.
class KRRecordingMgrPeer : public KRUIComponentsMgr_NO {
public:
    using KRUIComponentsMgr_NO::KRUIComponentsMgr_NO;
    void onStartComponentTreeModif() override { ++starts; }
    void onEndComponentTreeModif() override { ++ends; }
    int starts = 0;
    int ends = 0;

    // With a model screen the screen is the tree itself: a component's
    // point lies at the sum of its and its ancestors' positions (the root's
    // children, the frames, at their own), and the mouse is wherever the
    // test puts it. Without one the platform answers.
    bool modelScreen = false;
    KRVec2i mouse;
    KRVec2i getMouseScreenPos() const override;
    void setMouseScreenPos(const KRVec2i& pos) override;
    KRVec2i componentToScreenPos(KRUIComponent* component, const KRVec2i& pos) const override;
    KRVec2i screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos) const override;
};

// Makes the recording peers.
class KRRecordingPeerFactory : public KRNativePeerFactory {
public:
    KRUIComponent_NO* createComponentPeer(KRUIComponent* component) override;
    KRUIComponentsMgr_NO* createComponentsMgrPeer(KRUIComponentsMgr* mgr) override;
    // Frames get recording peers too.
    KRUIComponent_NO* createFramePeer(KRFloatingFrame* frame) override;
    KRUIComponent_NO* createMainFramePeer(KRMainFrame* frame) override;
    // So do 3D windows: no OpenGL widget in model-level tests.
    KRUIComponent_NO* createWindow3DPeer(KRWindow3D* window) override;
};

// The recording peer of a component (made if needed); null for another kind.
KRRecordingPeer* recordingPeer(KRUIComponent& component);
