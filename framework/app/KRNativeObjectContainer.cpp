/*
 * Deletes a container's native peer when the container dies, drops it or takes another. Copying
 * and assigning pass on only the KRTyped part, so an assigned container keeps its own peer.
 */
#include "framework/app/KRNativeObjectContainer.h"

#include "framework/app/KRNativeObject.h"

KR_TYPED_DEFINE_ABSTRACT(KRNativeObjectContainer, KRTyped);

// The peer pointer is an ownership: sharing it between two containers would
// delete the peer twice.
KRNativeObjectContainer::KRNativeObjectContainer(const KRNativeObjectContainer& other) : KRTyped(other) {}

KRNativeObjectContainer& KRNativeObjectContainer::operator=(const KRNativeObjectContainer& other) {
    KRTyped::operator=(other);
    return *this;
}

KRNativeObjectContainer::~KRNativeObjectContainer() { delete m_nativeObject; }

void KRNativeObjectContainer::delNativeObject() {
    if (m_nativeObject == nullptr) {
        return;
    }
    KRNativeObject* peer = m_nativeObject;
    // Cleared before the delete, so code reached from the peer's destructor finds no peer here.
    m_nativeObject = nullptr;
    delete peer;
}

void KRNativeObjectContainer::takeNativeObject(KRNativeObject* peer) {
    // Without this stop, taking the current peer again would delete it and then store the dead
    // pointer.
    if (peer == m_nativeObject) {
        return;
    }
    delNativeObject();
    m_nativeObject = peer;
    if (peer != nullptr) {
        peer->setOwner(this);
    }
}
