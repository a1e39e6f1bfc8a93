/*
 * Keeps the outcome of a pick in step with the life of the picked object: the object's deletion
 * reaches the safe pointer, whose clear hook resets the result that owns it.
 */
#include "framework3d/scene/KRPickResult.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRSceneObject.h"

void KRPickResultSafeSOPtr::onClearSceneObjectPtr() {
    // The base call is what drops the object, since resetPick leaves pickedObject alone.
    KRSafeSOPtr::onClearSceneObjectPtr();
    m_owner.resetPick();
}

KRPickResult::KRPickResult() : pickedObject(*this) {}

KRPickResult::KRPickResult(const KRPickResult& other)
    : pickedItem(other.pickedItem),
      pickFlag(other.pickFlag),
      pickVector1(other.pickVector1),
      pickVector2(other.pickVector2),
      pickVector3(other.pickVector3),
      pickIndex(other.pickIndex),
      faceIndex(other.faceIndex),
      vertexIndex(other.vertexIndex),
      edgeIndex(other.edgeIndex),
      pickedItem2(other.pickedItem2),
      pickedObject(*this),
      shape(other.shape) {
    pickedObject.setSceneObject(other.pickedObject.getSceneObject());
}

KRMesh* KRPickResult::getMesh() const { return dynamic_cast<KRMesh*>(shape); }

void KRPickResult::validateMeshPointerFromSO() {
    const auto* object = dynamic_cast<const KR3DShapeSOBase*>(pickedObject.getSceneObject());
    // shape is a plain pointer that does not follow later swaps on the object; call this again
    // after one.
    shape = object != nullptr ? object->get3DShape(-1) : nullptr;
}

KRTopoItem KRPickResult::getAsTopoItem(KRTopoItemType type) const {
    switch (type) {
        case kKRTopoItemVertex:
            return KRTopoItem{kKRTopoItemVertex, vertexIndex};
        case kKRTopoItemEdge:
            return KRTopoItem{kKRTopoItemEdge, edgeIndex};
        case kKRTopoItemFace:
            return KRTopoItem{kKRTopoItemFace, faceIndex};
        default:
            return pickedItem;
    }
}

void KRPickResult::resetPick() {
    pickedItem = KRTopoItem();
    pickedItem2 = KRTopoItem();
    pickFlag = false;
    pickIndex = -1;
    faceIndex = -1;
    vertexIndex = -1;
    edgeIndex = -1;
    shape = nullptr;
}
