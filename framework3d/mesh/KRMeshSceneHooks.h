#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRInstalledHooks.h"

class KR3DShape;
class KR3DShapeSOBase;
class KRMesh;
class KRMeshUVs;
class KRTyped;
class KRVec2f;
class KRVec3f;

// What the mesh layer needs of the scene layer, which lies above it: whether a
// shape's scene records undo, the recording of a full-mesh undo step, and the
// delivery of content-changed events to a shape's scene object. The scene
// layer installs its implementation at start-up; until then (and in a run
// without scene, where get() is null) no mesh is in a scene, so nothing is
// signalled or recorded.
class KRMeshSceneHooks : public KRInstalledHooks<KRMeshSceneHooks> {
public:
    virtual ~KRMeshSceneHooks();

    // The shape's scene object lies in a scene whose undo stack is enabled
    // and no native scene file is loading.
    virtual bool mustRecordUndo(const KR3DShape& shape) const = 0;
    // Pushes previous (taken by exchange; its caches already cleared) as the
    // full-mesh undo step of mesh, merged with the last item of the open step
    // when that item restores the same shape. With declareImportantChange the
    // scene counts the change for its auto-save.
    virtual void pushFullMeshUndo(KRMesh& mesh, KRMesh& previous, bool declareImportantChange) = 0;
    // Delivers a content-changed event (four-character code, changed object,
    // number, two extra words) to the scene object.
    virtual void signalContentChanged(KR3DShapeSOBase& object, unsigned int code, KRTyped* changed, int number,
                                      long long word1, long long word2) = 0;

    // The last item of the open undo step as a vertex move sees it before it
    // records itself.
    struct LastVertexMoveItem {
        // The item is a vertex-move item; false when the open step holds no
        // item or ends with another kind (a new move item is then an
        // important change for the auto-save).
        bool isVertexMove = false;
        // It moves vertices of the same shape (unique id) and mesh channel.
        bool sameShape = false;
        // Its vertex list (empty: every vertex) and its number of positions.
        const KRArray<int>* vertexIndices = nullptr;
        long long numPositions = 0;
    };
    // Without a scene layer that records vertex moves: no item.
    virtual LastVertexMoveItem getLastVertexMoveItem(const KRMesh& mesh) const;
    // Pushes an already applied vertex-move item of mesh (its shape's unique
    // id and mesh channel), taking vertexIndices and previousPositions by
    // exchange; undoing it moves those vertices back to those positions. With
    // declareImportantChange the scene counts the change for its auto-save.
    // Without a scene layer that records vertex moves: nothing is kept.
    virtual void pushVertexMoveUndo(KRMesh& mesh, KRArray<int>& vertexIndices, KRArray<KRVec3f>& previousPositions,
                                    bool declareImportantChange);

    // The last item of the open undo step as a UV coordinate move sees it
    // before it records itself.
    struct LastUVMoveItem {
        // The item is a UV-move item; false when the open step holds no item
        // or ends with another kind.
        bool isUVMove = false;
        // It moves coordinates of the same UV set: same scene object (unique
        // id), mesh channel and UV-set index.
        bool sameUVSet = false;
        // Its coordinate list (empty: every coordinate) and its number of
        // coordinates.
        const KRArray<int>* uvIndices = nullptr;
        long long numCoords = 0;
    };
    // Without a scene layer that records UV moves: no item.
    virtual LastUVMoveItem getLastUVMoveItem(const KRMeshUVs& uvs) const;
    // Pushes an already applied UV-move item of the set (its mesh's unique id
    // and channel, its index in the mesh), taking uvIndices and
    // previousCoords by exchange; undoing it gives those coordinates back.
    // Without a scene layer that records UV moves: nothing is kept.
    virtual void pushUVMoveUndo(KRMeshUVs& uvs, KRArray<int>& uvIndices, KRArray<KRVec2f>& previousCoords);
    // Pushes previous (a detached set taken by exchange, its caches cleared)
    // as the UV-topology undo step of uvs. When the last item of the open
    // step restores the same UV set of the same scene object, the new item
    // takes that item's older set and replaces it, so that one item restores
    // the state from before the first change of the step. Without a scene
    // layer that records UV changes: nothing is kept.
    virtual void pushUVSetUndo(KRMeshUVs& uvs, KRMeshUVs& previous);

    // Which feature-curve sources are switched on in the 3D framework's
    // settings ("snapedg-pg", "snapedg-ec", "snapedg-meshborder",
    // "snapedg-sym"); each is on by default.
    struct FeatureCurveSources {
        bool polygroups = true;
        bool hardEdges = true;
        bool meshBorder = true;
        bool symmetryPlane = true;
    };
    // Without a scene layer that holds the settings: every source on.
    virtual FeatureCurveSources getFeatureCurveSources() const;

    // The installed hooks' answer, every source on without hooks.
    static FeatureCurveSources featureCurveSources();
    // Conveniences that do nothing without hooks or outside a scene.
    static bool shapeMustRecordUndo(const KR3DShape& shape);
    static void signalShapeContentChanged(const KR3DShape& shape, unsigned int code, KRTyped* changed, int number,
                                          long long word1 = 0, long long word2 = 0);
};
