/*
 * Refers to a scene object by UId and caches the pointer once validatePtr has found it in the
 * application's current scene. While it is cached, the reference is registered as a listener, so
 * deletion of the object clears the pointer; a new UId clears it too.
 */
#include "framework3d/scene/KRSceneObjectRef.h"

#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

KRSceneObjectRef::~KRSceneObjectRef() { dropCache(); }

void KRSceneObjectRef::setUId(unsigned int newUId) {
    if (newUId == m_uid) {
        return;
    }
    m_uid = newUId;
    dropCache();
}

void KRSceneObjectRef::validatePtr() const {
    if (m_sceneObject != nullptr || m_uid == kNoUId) {
        return;
    }
    const KRScene* scene = KRApplication3D::getAppCurScene();
    KRSceneObject* found = scene != nullptr ? scene->findSOFromUId(m_uid) : nullptr;
    // A miss is not remembered, so the next call searches again.
    if (found == nullptr) {
        return;
    }
    m_sceneObject = found;
    // The cache is a cache: registering does not change the reference's value.
    found->addSOListener(const_cast<KRSceneObjectRef*>(this));
}

void KRSceneObjectRef::onSODeleted(KRSODeletedEvent&) { dropCache(); }

void KRSceneObjectRef::dropCache() const {
    if (m_sceneObject != nullptr) {
        m_sceneObject->removeSOListener(const_cast<KRSceneObjectRef*>(this));
    }
    m_sceneObject = nullptr;
}
