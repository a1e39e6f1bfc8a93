/*
 * Answers a peer update by clearing the pending flag, so that a later update can be queued again.
 */
#include "framework/ui/KRUIRootComponent_NO.h"

#include "framework/ui/KRUIComponent.h"

KR_TYPED_DEFINE(KRUIRootComponent_NO, KRUIComponent_NO);

void KRUIRootComponent_NO::update() {
    if (KRUIComponent* root = getComponent()) {
        root->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
    }
}
