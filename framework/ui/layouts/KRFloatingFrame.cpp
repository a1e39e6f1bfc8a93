#include "KRFloatingFrame.h"

KR_TYPED_DEFINE(KRFloatingFrame, KRFrame);

KRFloatingFrame::KRFloatingFrame() {
    setPosition(KRVec2i(200, 200));
    setSize(KRPixSize(300, 200));
}

void KRFloatingFrame::onChildVisibilityChanged(KRUIComponent* child) {
    if (child)
        setVisible(child->isVisible());
}
