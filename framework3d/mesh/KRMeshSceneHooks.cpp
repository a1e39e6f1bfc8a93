/*
 * Supplies the neutral answers of the optional hooks, so that an implementation which does not
 * override them reports no last undo item, keeps no move or UV undo and leaves each feature-curve
 * source on. The static helpers fetch the installed hooks through get() and turn a missing scene
 * layer into the same kind of neutral result, so callers need no null test of their own.
 */
#include "framework3d/mesh/KRMeshSceneHooks.h"

#include "framework3d/mesh/KR3DShape.h"

KRMeshSceneHooks::~KRMeshSceneHooks() = default;

KRMeshSceneHooks::LastVertexMoveItem KRMeshSceneHooks::getLastVertexMoveItem(const KRMesh&) const {
    return LastVertexMoveItem();
}

void KRMeshSceneHooks::pushVertexMoveUndo(KRMesh&, KRArray<int>&, KRArray<KRVec3f>&, bool) {}

KRMeshSceneHooks::LastUVMoveItem KRMeshSceneHooks::getLastUVMoveItem(const KRMeshUVs&) const {
    return LastUVMoveItem();
}

void KRMeshSceneHooks::pushUVMoveUndo(KRMeshUVs&, KRArray<int>&, KRArray<KRVec2f>&) {}

void KRMeshSceneHooks::pushUVSetUndo(KRMeshUVs&, KRMeshUVs&) {}

KRMeshSceneHooks::FeatureCurveSources KRMeshSceneHooks::getFeatureCurveSources() const { return FeatureCurveSources(); }

KRMeshSceneHooks::FeatureCurveSources KRMeshSceneHooks::featureCurveSources() {
    const KRMeshSceneHooks* hooks = get();
    return hooks != nullptr ? hooks->getFeatureCurveSources() : FeatureCurveSources();
}

bool KRMeshSceneHooks::shapeMustRecordUndo(const KR3DShape& shape) {
    const KRMeshSceneHooks* hooks = get();
    // The order of the tests matters: the hooks are asked only about a shape that has a scene
    // object.
    return hooks != nullptr && shape.getSceneObject() != nullptr && hooks->mustRecordUndo(shape);
}

void KRMeshSceneHooks::signalShapeContentChanged(const KR3DShape& shape, unsigned int code, KRTyped* changed,
                                                 int number, long long word1, long long word2) {
    KR3DShapeSOBase* object = shape.getSceneObject();
    KRMeshSceneHooks* hooks = get();
    // The event takes the object by reference, so a shape outside a scene must leave here, before
    // the dereference.
    if (hooks == nullptr || object == nullptr) {
        return;
    }
    hooks->signalContentChanged(*object, code, changed, number, word1, word2);
}
