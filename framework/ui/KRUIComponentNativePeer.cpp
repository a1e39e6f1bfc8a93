// A UI component's side of its native peer: making the peer, the pending
// peer updates, the nearest system window, relative positions, the keyboard
// focus and the mouse capture.

#include "framework/ui/KRUIComponent.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"

namespace {

// Without a manager no tree change can be under way, so updates run at once.
bool inTreeModif() { return KRUIComponentsMgr::s_mgr && KRUIComponentsMgr::s_mgr->isInTreeModif(); }

}  // namespace

// Makes the peer on first use, so even a plain query through this method can create one. If the
// factory gives none, the result is null and the next call tries again.
KRUIComponent_NO* KRUIComponent::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return static_cast<KRUIComponent_NO*>(held);
    }
    KRUIComponent_NO* peer = KRNativePeerFactory::current().createComponentPeer(this);
    // The peer is stored before update() runs; otherwise an update that asks for the native object
    // would make a second one.
    takeNativeObject(peer);
    if (peer && !inTreeModif() && hasFlag(kFlagPeerUpdatePending)) {
        peer->update();
    }
    return peer;
}

void KRUIComponent::requestNativeObjectUpdate() {
    // During a tree change the component is queued for later, and the flag, tested before it is
    // set, keeps it from being queued twice.
    if (inTreeModif() && !hasFlag(kFlagPeerUpdatePending)) {
        KRUIComponentsMgr::s_mgr->addComponentToUpdate(this);
    }
    setFlag(kFlagPeerUpdatePending, true);
    // The children need the flag as well, because updateNativeObjects_Rec stops at a component
    // without it. A child flagged here adds no queue entry of its own when it asks later.
    setFlagOnAllChildren_Rec(kFlagPeerUpdatePending, true, true);
}

// Making the peer may already have run the update (a new peer of a pending
// component updates at once): it runs once.
void KRUIComponent::runPendingUpdate() {
    KRUIComponent_NO* peer = getNativeObject();
    if (peer && hasFlag(kFlagPeerUpdatePending)) {
        peer->update();
    }
}

// Updates this component alone. True means an update was due, even if no peer could be made.
bool KRUIComponent::updateNOIfNeeded() {
    if (inTreeModif() || !hasFlag(kFlagPeerUpdatePending)) {
        return false;
    }
    runPendingUpdate();
    return true;
}

// Updates parents before their children. A component without the flag ends the walk there, along
// with everything below it.
bool KRUIComponent::updateNativeObjects_Rec() {
    if (inTreeModif() || !hasFlag(kFlagPeerUpdatePending)) {
        return false;
    }
    KRAutoProtectFromDelete self(this);
    runPendingUpdate();
    bool updated = true;
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        // The call stands first on purpose: updated is already true, so with the operands swapped
        // the short circuit would skip the children.
        updated = child->updateNativeObjects_Rec() || updated;
    }
    return updated;
}

KRUIComponent* KRUIComponent::findFirstParentComponentWithSystemWindow(bool includeThis) {
    KRVec2i offset;
    return findFirstParentComponentWithSystemWindow(offset, includeThis);
}

// On success, offset is this component's position inside the component found, whose own position
// is not added. At (5, 5) in a panel at (10, 20) directly in the window, it gives (15, 25). When
// this component itself is the answer, offset stays (0, 0).
KRUIComponent* KRUIComponent::findFirstParentComponentWithSystemWindow(KRVec2i& offset, bool includeThis) {
    offset = KRVec2i(0, 0);
    if (includeThis) {
        KRUIComponent_NO* peer = getNativeObject();
        if (peer && peer->isUsingSystemWindow()) {
            return this;
        }
    }
    KRUIComponent* left = this;
    for (KRUIComponent* at = getParent(); at; at = at->getParent()) {
        offset += left->getPosition();
        KRUIComponent_NO* peer = at->getNativeObject();
        if (peer && peer->isUsingSystemWindow()) {
            return at;
        }
        left = at;
    }
    return nullptr;
}

// Sums positions from this component up to the ancestor, leaving the ancestor's own out; for the
// component itself that is (0, 0). If the ancestor is not met, or is null, the answer is false and
// out holds the sum up to and including the root.
bool KRUIComponent::computeRelativePos(KRVec2i& out, const KRUIComponent* ancestor) const {
    out = KRVec2i(0, 0);
    for (const KRUIComponent* at = this; at; at = at->getParent()) {
        if (at == ancestor) {
            return true;
        }
        out += at->getPosition();
    }
    return false;
}

void KRUIComponent::setQtWindowFlags(int flags) {
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->krSetQtWindowFlags(flags);
    }
}

void KRUIComponent::setQtWindowFlag(int bits, bool on) {
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->krSetQtWindowFlag(bits, on);
    }
}

void KRUIComponent::setQtWindowAttribute(int attribute, bool on) {
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->krSetQtWindowAttribute(attribute, on);
    }
}

int KRUIComponent::getQtWindowFlags() {
    KRUIComponent_NO* peer = getNativeObject();
    // Check for -1 before testing bits: as a mask it has all of them set.
    return peer ? peer->getQtWindowFlags() : -1;
}

bool KRUIComponent::getQtWindowFlag(int bits) {
    KRUIComponent_NO* peer = getNativeObject();
    return peer && peer->getQtWindowFlag(bits);
}

bool KRUIComponent::getQtWindowAttribute(int attribute) {
    KRUIComponent_NO* peer = getNativeObject();
    return peer && peer->getQtWindowAttribute(attribute);
}

// ---- Focus and capture --------------------------------------------------------

bool KRUIComponent::requestFocus() {
    KRUIComponent_NO* peer = getNativeObject();
    if (!peer) {
        return false;
    }
    peer->requestFocus();
    // Recorded after the peer's call, so code running inside that call still sees the previous
    // focus component.
    KRUIComponentsInternal::s_focusComp = this;
    return true;
}

void KRUIComponent::releaseFocus() {
    KRUIComponent_NO* peer = getNativeObject();
    if (!peer) {
        return;
    }
    peer->releaseFocus();
    KRUIComponentsInternal::s_focusComp = nullptr;
}

bool KRUIComponent::hasFocus() {
    KRUIComponent_NO* peer = getNativeObject();
    return peer && peer->hasFocus();
}

// False means the mouse was already captured by this component, not that the capture failed.
bool KRUIComponent::captureMouse(KRCaptureMouseCaseEnum reason) {
    if (isCapturingMouse()) {
        return false;
    }
    KRUIComponentsInternal::changeMouseCaptureComp(this, true, reason);
    return true;
}

// With onlyIfCapturing false, this ends the capture of whichever component holds it.
void KRUIComponent::releaseMouseCapture(bool onlyIfCapturing, KRCaptureMouseCaseEnum reason) {
    if (onlyIfCapturing && !isCapturingMouse()) {
        return;
    }
    KRUIComponentsInternal::changeMouseCaptureComp(nullptr, true, reason);
}

bool KRUIComponent::isCapturingMouse() { return KRUIComponentsInternal::s_mouseCaptureComp.get() == this; }

bool KRUIComponent::setUseChildWindow(bool use) {
    setFlag(kFlagUseChildWindow, use);
    return true;
}
