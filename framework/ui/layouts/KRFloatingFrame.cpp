/*
 * Links a frame to its content and its native peer: visibility comes up from the child, and the
 * peer is held once made.
 */
#include "framework/ui/layouts/KRFloatingFrame.h"

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

KR_TYPED_DEFINE(KRFloatingFrame, KRFrame);

KRFloatingFrame::KRFloatingFrame() {
    setPosition(KRVec2i(200, 200));
    setSize(KRPixSize(300, 200));
}

void KRFloatingFrame::onChildVisibilityChanged(KRUIComponent* child) {
    if (child) {
        setVisible(child->isVisible());
    }
}

KRUIComponent_NO* KRFloatingFrame::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return static_cast<KRUIComponent_NO*>(held);
    }
    KRUIComponent_NO* peer = KRNativePeerFactory::current().createFramePeer(this);
    // Held before the update, so a nested request finds this peer.
    takeNativeObject(peer);
    updateNOIfNeeded();
    return peer;
}
