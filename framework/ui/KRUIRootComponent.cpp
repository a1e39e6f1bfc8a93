/*
 * Sets the root up as attached from the start, since it has no parent to inherit that from, and
 * makes its peer on first request.
 */
#include "framework/ui/KRUIRootComponent.h"

#include "framework/ui/KRUIRootComponent_NO.h"
#include "framework/ui/layouts/KRStoreRoomLayoutEvent.h"

KR_TYPED_DEFINE(KRUIRootComponent, KRUIComponent);

KRUIRootComponent::KRUIRootComponent() { setFlag(kFlagAttachedToRoot, true); }

KRUIRootComponent::KRUIRootComponent(const KRUIRootComponent& other)
    : KRTyped(other), KRCounted(other), KRNativeObjectContainer(other), KRUIComponent(other), m_id(other.m_id) {
    // Set here as well, so that a copy is attached whatever the base copy carries over.
    setFlag(kFlagAttachedToRoot, true);
}

KRUIRootComponent::~KRUIRootComponent() = default;

KRUIComponent_NO* KRUIRootComponent::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return static_cast<KRUIComponent_NO*>(held);
    }
    takeNativeObject(new KRUIRootComponent_NO(this));
    // Comes after takeNativeObject, so that the peer is already held when a pending update is
    // looked at.
    updateNOIfNeeded();
    return static_cast<KRUIComponent_NO*>(getHeldNativeObject());
}

void KRUIRootComponent::onStoreRoomLayout(KRStoreRoomLayoutEvent& event) { event.storeChildren = true; }
