#pragma once

#include "framework3d/mesh/KRMeshSceneHooks.h"

class KRScene;

// The scene layer's answer to the mesh layer: a shape records undo when its
// scene object lies in a scene whose undo stack is enabled and no native
// file is loading; the items go on that scene's stack; content changes
// reach the object as content-changed events.
class KRSceneMeshHooks : public KRMeshSceneHooks {
public:
    bool mustRecordUndo(const KR3DShape& shape) const override;
    // Successive whole-mesh changes of one object within one undo step give
    // one item holding the content from before the first.
    void pushFullMeshUndo(KRMesh& mesh, KRMesh& previous, bool declareImportantChange) override;
    void signalContentChanged(KR3DShapeSOBase& object, unsigned int code, KRTyped* changed, int number, long long word1,
                              long long word2) override;
    LastVertexMoveItem getLastVertexMoveItem(const KRMesh& mesh) const override;
    void pushVertexMoveUndo(KRMesh& mesh, KRArray<int>& vertexIndices, KRArray<KRVec3f>& previousPositions,
                            bool declareImportantChange) override;
    LastUVMoveItem getLastUVMoveItem(const KRMeshUVs& uvs) const override;
    void pushUVMoveUndo(KRMeshUVs& uvs, KRArray<int>& uvIndices, KRArray<KRVec2f>& previousCoords) override;
    // Successive topological changes of one UV set of one object within one
    // undo step give one item holding the set from before the first.
    void pushUVSetUndo(KRMeshUVs& uvs, KRMeshUVs& previous) override;
    FeatureCurveSources getFeatureCurveSources() const override;

    // The scene of the shape's scene object, null outside a scene.
    static KRScene* sceneOf(const KR3DShape& shape);
};
