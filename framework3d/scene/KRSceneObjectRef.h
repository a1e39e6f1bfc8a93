#pragma once

#include "framework3d/scene/KRSOListener.h"

class KRSceneObject;

// A reference to a scene object by UId, resolved on demand in the 3D
// application's current scene. The object found is cached, and the
// reference listens to it so that the cache is dropped when the object is
// deleted: a deleted object is never answered, and the next validatePtr
// looks the UId up again.
class KRSceneObjectRef : public virtual KRSOListener {
public:
    static constexpr unsigned int kNoUId = 0xFFFFFFFFu;

    KRSceneObjectRef() = default;
    KRSceneObjectRef(const KRSceneObjectRef&) = delete;
    KRSceneObjectRef& operator=(const KRSceneObjectRef&) = delete;
    ~KRSceneObjectRef() override;

    unsigned int getUId() const { return m_uid; }
    // Another UId drops the cached object; the same UId keeps it.
    void setUId(unsigned int newUId);
    // Looks the UId up when nothing is cached (the current scene is created
    // when there is none); a UId not found is looked up again next time.
    void validatePtr() const;
    // The cached object after validatePtr; null when unresolved.
    KRSceneObject* getSceneObject() const { return m_sceneObject; }

    // The cached object is being deleted: it is dropped.
    void onSODeleted(KRSODeletedEvent& event) override;

private:
    void dropCache() const;

    mutable KRSceneObject* m_sceneObject = nullptr;
    unsigned int m_uid = kNoUId;
};
