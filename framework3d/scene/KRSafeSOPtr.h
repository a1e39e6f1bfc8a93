#pragma once

#include "framework3d/scene/KRSOListener.h"

class KRSceneObject;

// A pointer to a scene object that does not own it and clears itself when
// the object is deleted. While it points at an object it is registered as a
// listener of that object, and of no other; when it is null it is registered
// with none. Its holder points it at an object with setSceneObject.
class KRSafeSOPtr : public virtual KRSOListener {
public:
    KRSafeSOPtr() = default;
    KRSafeSOPtr(const KRSafeSOPtr&) = delete;
    KRSafeSOPtr& operator=(const KRSafeSOPtr&) = delete;
    // Unregisters from the object it points at.
    ~KRSafeSOPtr() override;

    KRSceneObject* getSceneObject() const { return m_sceneObject; }
    // Points at object (null: at none), registering with it and
    // unregistering from the previous one.
    void setSceneObject(KRSceneObject* object);

    // The object is being deleted: onClearSceneObjectPtr (a derived class's
    // when it has one). The event is not looked at: the pointer is
    // registered with one object only.
    void onSODeleted(KRSODeletedEvent& event) override;
    // Unregisters from the object, then forgets it.
    virtual void onClearSceneObjectPtr();

protected:
    KRSceneObject* m_sceneObject = nullptr;
};
