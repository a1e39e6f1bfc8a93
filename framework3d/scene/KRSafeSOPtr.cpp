/*
 * Changes the pointer and the listener registration together, so the two do not drift apart.
 */
#include "framework3d/scene/KRSafeSOPtr.h"

#include "framework3d/scene/KRSceneObject.h"

KRSafeSOPtr::~KRSafeSOPtr() {
    // Unregisters directly, so a derived class's clear hook does not run during destruction.
    if (m_sceneObject != nullptr) {
        m_sceneObject->removeSOListener(this);
    }
}

void KRSafeSOPtr::setSceneObject(KRSceneObject* object) {
    if (object == m_sceneObject) {
        return;
    }
    if (m_sceneObject != nullptr) {
        m_sceneObject->removeSOListener(this);
    }
    m_sceneObject = object;
    if (m_sceneObject != nullptr) {
        m_sceneObject->addSOListener(this);
    }
}

// The virtual call lets KRPickResultSafeSOPtr reset its owner in the same step.
void KRSafeSOPtr::onSODeleted(KRSODeletedEvent&) { onClearSceneObjectPtr(); }

void KRSafeSOPtr::onClearSceneObjectPtr() {
    if (m_sceneObject != nullptr) {
        m_sceneObject->removeSOListener(this);
    }
    m_sceneObject = nullptr;
}
