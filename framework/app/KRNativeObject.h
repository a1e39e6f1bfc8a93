#pragma once

#include "framework/core/KRTyped.h"

class KRNativeObjectContainer;

// The platform counterpart ("native peer") of a framework object. A peer is
// owned by exactly one KRNativeObjectContainer, which deletes it; the peer
// keeps a plain pointer back to that owner.
//
// The root peer has no instances of its own: its class builder and both
// clones answer null.
class KRNativeObject : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRNativeObject() = default;
    // A copy has the same owner, which still holds only the original.
    KRNativeObject(const KRNativeObject&) = default;
    KRNativeObject& operator=(const KRNativeObject&) = default;
    ~KRNativeObject() override = default;

    // Called once the peer is made, to finish a set-up that needs the whole
    // object; empty here.
    virtual void afterNew() {}

    // The container that owns this peer; null until a container takes it.
    KRNativeObjectContainer* getOwner() const { return m_owner; }
    // Set by the container when it takes the peer; no other caller needs it.
    void setOwner(KRNativeObjectContainer* owner) { m_owner = owner; }

private:
    KRNativeObjectContainer* m_owner = nullptr;
};
