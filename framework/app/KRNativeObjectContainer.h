#pragma once

#include "framework/core/KRTyped.h"

class KRNativeObject;

// A framework object that may have a platform counterpart: it owns at most one
// native peer (a KRNativeObject) and deletes it, through the peer's virtual
// destructor, in delNativeObject() or at its own destruction.
//
// The container itself is abstract: its class builder and both clones answer
// null, and each concrete container answers getNativeObject().
class KRNativeObjectContainer : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRNativeObjectContainer() = default;
    // A peer has one owner: a copy of a container starts without a peer, and
    // assignment leaves each side's peer where it is.
    KRNativeObjectContainer(const KRNativeObjectContainer&);
    KRNativeObjectContainer& operator=(const KRNativeObjectContainer&);
    // Deletes the peer still held.
    ~KRNativeObjectContainer() override;

    // Deletes the peer when one is held and forgets it; nothing otherwise.
    virtual void delNativeObject();
    // The peer of the concrete container (null when it has none).
    virtual KRNativeObject* getNativeObject() = 0;

    // Takes ownership of peer (null lets go of nothing and holds none) and
    // makes this container its owner. A different peer held before is
    // deleted first; taking the peer already held changes nothing.
    void takeNativeObject(KRNativeObject* peer);
    // The peer held, for the concrete containers' getNativeObject().
    KRNativeObject* getHeldNativeObject() const { return m_nativeObject; }

private:
    KRNativeObject* m_nativeObject = nullptr;
};
