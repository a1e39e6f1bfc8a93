#pragma once

#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "framework3d/scene/KRSafeSOPtr.h"

class KR3DShape;
class KRMesh;
class KRPickResult;

// The safe pointer of a pick result: when the picked object is deleted, the
// whole pick result falls back to its empty state.
class KRPickResultSafeSOPtr : public virtual KRSafeSOPtr {
public:
    explicit KRPickResultSafeSOPtr(KRPickResult& owner) : m_owner(owner) {}
    // Unregisters itself, clears the pointer, then resets the owner's items,
    // flag, indices and shape (the three vectors stay).
    void onClearSceneObjectPtr() override;

private:
    KRPickResult& m_owner;
};

// What a pick found: the scene object (kept through a safe pointer, so that
// a pick result never points at a deleted object), its shape at the current
// level as last validated, and the picked item with the face, vertex and
// edge indices.
class KRPickResult {
public:
    KRPickResult();
    // All fields of other; the new safe pointer registers with other's
    // object itself.
    KRPickResult(const KRPickResult& other);
    KRPickResult& operator=(const KRPickResult&) = delete;

    KR3DShape* get3DShape() const { return shape; }
    // shape as a mesh; null when there is no shape or it is not a mesh.
    KRMesh* getMesh() const;
    // shape := the picked object's shape at the current level when the
    // object is a 3D shape object, else null.
    void validateMeshPointerFromSO();
    // (vertex, vertexIndex), (edge, edgeIndex), (face, faceIndex); for any
    // other type pickedItem.
    KRTopoItem getAsTopoItem(KRTopoItemType type) const;
    // The items, flag, indices and shape to their defaults.
    void resetPick();

    KRTopoItem pickedItem;
    bool pickFlag = false;
    KRVec3f pickVector1;
    KRVec3f pickVector2;
    KRVec3f pickVector3;
    int pickIndex = -1;
    int faceIndex = -1;
    int vertexIndex = -1;
    int edgeIndex = -1;
    KRTopoItem pickedItem2;
    KRPickResultSafeSOPtr pickedObject;
    KR3DShape* shape = nullptr;
};
