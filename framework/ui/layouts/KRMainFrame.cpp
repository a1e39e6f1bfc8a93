#include "framework/ui/layouts/KRMainFrame.h"

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

KR_TYPED_DEFINE(KRMainFrame, KRFrame, KRTopWindow);

// The components manager and the root hold counted references to the main
// frame, so by the time it is destroyed neither holds it any more: there is
// nothing to remove or clear here.
KRMainFrame::KRMainFrame() {
    setPosition(KRVec2i(0, 0));
    setSize(KRPixSize(-1, -1));
}

void KRMainFrame::setTitle(KRTextResource* title) {
    KRFrame::setTitle(title);
    KRTopWindow::setTitle(title);
}

KRUIComponent_NO* KRMainFrame::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return static_cast<KRUIComponent_NO*>(held);
    }
    KRUIComponent_NO* peer = KRNativePeerFactory::current().createMainFramePeer(this);
    takeNativeObject(peer);
    if (peer) {
        peer->afterNew();
    }
    updateNOIfNeeded();
    return peer;
}
