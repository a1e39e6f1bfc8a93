#pragma once

#include "framework/ui/KRUIComponent.h"

// The single root of the component tree: never drawn and never laid out. Its
// children are the top-level frames. It is attached to a root (flag 0x2000)
// from construction, so everything added under it inherits the flag; a
// child's visibility, enabling or key-size change stops here.
class KRUIRootComponent : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KRUIRootComponent();
    KRUIRootComponent(const KRUIRootComponent& other);
    KRUIRootComponent& operator=(const KRUIRootComponent&) = delete;
    ~KRUIRootComponent() override;

    void layout() override {}
    void onChildVisibilityChanged(KRUIComponent*) override {}
    void onChildEnabledChanged(KRUIComponent*) override {}
    void onChildKeySizeChanged(KRUIComponent*, KRKeySizeTypesEnum, int) override {}
    void onChildKeySizeInvalidated(KRUIComponent*, KRKeySizeTypesEnum, int) override {}
    // Adds nothing, but has every frame asked.
    void onStoreRoomLayout(KRStoreRoomLayoutEvent& event) override;
    // A peer without platform widget, made on first use.
    KRUIComponent_NO* getNativeObject() override;
    const KRStringC* getComponentId() const override { return &m_id; }
    void setComponentId(const KRStringC& id) { m_id = id; }

private:
    KRStringC m_id;
};
