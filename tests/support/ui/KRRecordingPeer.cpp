/*
 * Stands in for the native peers of the UI: the factory hands out peers that write each
 * notification to KRUITestLog as "what:component", whether the component is a plain one, a frame
 * or a 3D window. The manager's peer converts between component and screen positions, either by
 * summing positions in the component tree or by asking the platform class it derives from, as its
 * modelScreen flag says at each call.
 */
#include "KRRecordingPeer.h"

#include "KRUITestLog.h"
#include "framework/app/KRPixRect.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <string>

KRRecordingPeer::KRRecordingPeer(KRUIComponent* component) : KRUIComponent_NO(component) {}

// A peer without a component logs "?" in place of the name.
void KRRecordingPeer::log(const char* what) const {
    KRUIComponent* component = getComponent();
    KRUITestLog::add(std::string(what) + ":" + (component ? component->getDebugString() : KRStringC("?")));
}

void KRRecordingPeer::update() {
    log("update");
    if (KRUIComponent* component = getComponent()) {
        component->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
    }
}

// Logged before the base class acts, so this entry precedes any that its work causes.
void KRRecordingPeer::onComponentReparented(KRUIComponent* oldParent) {
    log("reparented");
    KRUIComponent_NO::onComponentReparented(oldParent);
}

void KRRecordingPeer::onPositionChanged() { log("position"); }

void KRRecordingPeer::onSizeChanged() { log("size"); }

void KRRecordingPeer::updateRelativePos() { log("relativePos"); }

void KRRecordingPeer::onVisibilityChanged(bool visible) { log(visible ? "shown" : "hidden"); }

bool KRRecordingPeer::onPaintImmediatly() {
    log("paintNow");
    return true;
}

bool KRRecordingPeer::onAskRepaint() {
    log("repaint");
    return true;
}

bool KRRecordingPeer::onAskPartialRepaint(const KRPixRect&) {
    log("partialRepaint");
    return true;
}

// Only the flag changes, with no call to the base class; hasFocus answers from it.
void KRRecordingPeer::requestFocus() {
    log("focus");
    focused = true;
}

void KRRecordingPeer::releaseFocus() {
    log("unfocus");
    focused = false;
}

KRUIComponent_NO* KRRecordingPeerFactory::createComponentPeer(KRUIComponent* component) {
    return new KRRecordingPeer(component);
}

KRUIComponent_NO* KRRecordingPeerFactory::createFramePeer(KRFloatingFrame* frame) { return new KRRecordingPeer(frame); }

KRUIComponent_NO* KRRecordingPeerFactory::createMainFramePeer(KRMainFrame* frame) { return new KRRecordingPeer(frame); }

KRUIComponent_NO* KRRecordingPeerFactory::createWindow3DPeer(KRWindow3D* window) { return new KRRecordingPeer(window); }

KRUIComponentsMgr_NO* KRRecordingPeerFactory::createComponentsMgrPeer(KRUIComponentsMgr* mgr) {
    return new KRRecordingMgrPeer(mgr);
}

// The cast also gives null when the component has no native object.
KRRecordingPeer* recordingPeer(KRUIComponent& component) {
    return dynamic_cast<KRRecordingPeer*>(component.getNativeObject());
}

namespace {

// The component's corner on the model screen: its position and its
// ancestors', the root's excluded.
KRVec2i modelCorner(const KRUIComponent* component) {
    KRVec2i corner;
    // The loop ends at the component without a parent, so the root adds nothing. A child at (10,
    // 5) in a frame at (100, 50) under the root has its corner at (110, 55).
    for (const KRUIComponent* at = component; at && at->getParent(); at = at->getParent()) {
        corner += at->getPosition();
    }
    return corner;
}

}  // namespace

KRVec2i KRRecordingMgrPeer::getMouseScreenPos() const {
    return modelScreen ? mouse : KRUIComponentsMgr_NO::getMouseScreenPos();
}

// The position goes to the same place that getMouseScreenPos reads under the current flag; with
// the model screen on, the platform's pointer is not touched.
void KRRecordingMgrPeer::setMouseScreenPos(const KRVec2i& pos) {
    if (modelScreen) {
        mouse = pos;
    } else {
        KRUIComponentsMgr_NO::setMouseScreenPos(pos);
    }
}

// With the model screen, the point (3, 4) of a component whose corner is (110, 55) lies at (113,
// 59). A null component gives a default KRVec2i, whatever pos is.
KRVec2i KRRecordingMgrPeer::componentToScreenPos(KRUIComponent* component, const KRVec2i& pos) const {
    if (!modelScreen) {
        return KRUIComponentsMgr_NO::componentToScreenPos(component, pos);
    }
    return component ? modelCorner(component) + pos : KRVec2i();
}

// The inverse of componentToScreenPos on the model screen, as both use modelCorner: (113, 59) goes
// back to (3, 4). Change the two together, or a round trip no longer returns the same point.
KRVec2i KRRecordingMgrPeer::screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos) const {
    if (!modelScreen) {
        return KRUIComponentsMgr_NO::screenToComponentPos(component, screenPos);
    }
    return component ? screenPos - modelCorner(component) : KRVec2i();
}
