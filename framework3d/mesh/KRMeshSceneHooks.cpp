#include "framework3d/mesh/KRMeshSceneHooks.h"

#include "framework3d/mesh/KR3DShape.h"

KRMeshSceneHooks* KRMeshSceneHooks::s_hooks = nullptr;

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
    return s_hooks != nullptr ? s_hooks->getFeatureCurveSources() : FeatureCurveSources();
}

bool KRMeshSceneHooks::shapeMustRecordUndo(const KR3DShape& shape) {
    return s_hooks != nullptr && shape.getSceneObject() != nullptr && s_hooks->mustRecordUndo(shape);
}

void KRMeshSceneHooks::signalShapeContentChanged(const KR3DShape& shape, unsigned int code, KRTyped* changed,
                                                 int number, long long word1, long long word2) {
    KR3DShapeSOBase* object = shape.getSceneObject();
    if (s_hooks == nullptr || object == nullptr) {
        return;
    }
    s_hooks->signalContentChanged(*object, code, changed, number, word1, word2);
}
