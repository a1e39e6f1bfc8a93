#pragma once

#include "framework/native/Qt/KRUIComponent_NO.h"

// The root's peer: it owns no platform widget and only keeps the generic peer
// machinery working on the root.
class KRUIRootComponent_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    KRUIRootComponent_NO() = default;
    explicit KRUIRootComponent_NO(KRUIComponent* root) : KRUIComponent_NO(root) {}
    KRUIRootComponent_NO(const KRUIRootComponent_NO& other) = default;
    ~KRUIRootComponent_NO() override = default;

    // Clears the root's pending-update flag, nothing else.
    void update() override;
    void onComponentReparented(KRUIComponent*) override {}
};
