#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KR3DShape.h"
#include "framework3d/mesh/KRColoredMesh.h"
#include "framework3d/mesh/KREmbedding3D.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRBoolArray;
class KRMeshBBoxCache;
class KRMeshTopoModifData;
class KRMeshCentersCache;
class KRMeshCurves;
class KRMeshFeatureCurvesCache;
class KRMeshMaps;
class KRMeshNormalsCache;
class KRMeshRenderCache;
class KRMeshSelections;
class KRMeshSymmetryCache;
class KRMeshTreeCache;
class KRMeshTrianglesCache;
class KRMeshUVs;
class KRSetVerticesData;

// The polygon mesh every algorithm takes and returns: triangle, quad or n-gon
// faces (KRMeshTopology) over one array of positions (KREmbedding3D), with
// display colours (KRColoredMesh), a scene link (KR3DShape), UV sets,
// per-element maps, selections, curves on the surface and one cache of each
// kind of derived data.
//
// The caches, maps, selections and curves exist for the mesh's whole life and
// are never replaced; caches are built on request through the getters and
// dropped by the notices of edits. A mesh is in a scene exactly when its shape
// has a scene object; only then do its edits signal the scene and record undo
// (through KRMeshSceneHooks).
//
// One mesh is used by one thread at a time, also for const queries, which may
// build caches.
class KRMesh : public virtual KRMeshTopology,
               public virtual KREmbedding3D,
               public virtual KRColoredMesh,
               public virtual KR3DShape {
    KR_TYPED_DECLARE();

public:
    KRMesh();
    // Copies other's content (caches not copied); the copy is in no scene.
    KRMesh(const KRMesh& other);
    KRMesh& operator=(const KRMesh&) = delete;
    ~KRMesh() override;

    // Makes this mesh's content equal to other's; with withCaches the centres,
    // normals, triangles, symmetry, tree, bounding-box and feature-curves
    // caches are copied too, otherwise only the symmetry settings are taken.
    void copy(const KRMesh& other, bool withCaches);
    // Exchanges the entire content of two meshes, with no undo and no
    // vertex-move or topology notice.
    void swap(KRMesh& other);
    // Moves other's content into this mesh, leaving other empty; in a scene
    // that records undo the previous content becomes one undo step.
    void swapFullMesh(KRMesh& other);
    // Empties faces (with notices), positions, UV sets, caches, maps,
    // selections and curves. The UV sets stay in the list, empty.
    void clear();
    // Empties the storage the mesh owns without notice; true when anything was
    // emptied.
    bool clearInternalOnly();
    void releaseMemory();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;
    void logStatus() const;
    // The input-boundary check: faces well formed, every vertex index in
    // [0, vertex count + extraVertices), every coordinate finite, every count
    // within KRMeshLimits, and with checkCaches the topology and symmetry
    // caches consistent. Stops at the first failure; logs nothing.
    bool checkIntegrity(bool checkCaches, bool unused, bool detail, int extraVertices) const;

    // ---- Face storage and embedding answers ----
    int getNumVertices() const override { return getNumPositions(); }
    void getVertexPos(KRVec3f& position, int vertex) const override { position = positionsView[vertex]; }
    const KRMesh* getMesh3D() const override { return this; }
    KRMesh* getMesh3D() override { return this; }
    void convertToNGonMeshType() override;
    void onRemovedFromScene(int reason) override;

    // ---- Topology notices (face storage replacements) ----
    void onBeforeTopoModif(KRTopoModif& notice) override;
    void onAfterTopoModif(KRTopoModif& notice) override;

    // ---- Topological edits ----
    // Where appended vertices come from: one bloc of existing vertices per new
    // vertex and one weight per bloc entry (null: equal weights). Not owned.
    struct NewVerticesInfo {
        const KRArrayByBlocs<int>* sources = nullptr;
        const KRArray<float>* weights = nullptr;
    };

    // Performs a described edit once and brings caches, UV sets, maps,
    // selections, curves, hard edges, undo and the scene along. An edit whose
    // added-faces mesh does not use this mesh's vertex array is refused before
    // anything changes. The record's old-array pointers are valid only during
    // the call; the face and edge-use renumberings it builds stay in it.
    void applyTopoModif(KRMeshTopoModifData& edit);
    // Replaces faces and positions by triangles over vertices; both arrays
    // come back holding the previous content.
    void commitTriangles_swap(KRArray<int>& triangles, KRArray<KRVec3f>& vertices);
    // Deletes the flagged faces (a flag beyond the end keeps its face); the
    // vertices stay. The current UV set is cleared. With keepFaceMaps the face
    // maps follow the deletion.
    void removeFaces(const KRBoolArray& faces, bool exactReserve, bool keepFaceMaps);
    void removeFaces(const KRFlaggedIndexArray<int>& faces, bool exactReserve, bool keepFaceMaps);
    void removeFaces(const KRArray<int>& faces, bool exactReserve, bool keepFaceMaps);
    // Appends vertices with one vertex notice pair; vertex maps interpolate
    // their values from the sources.
    void addNewVertices(const KRStaticArray<const KRVec3f>& positions, const NewVerticesInfo& info);
    void addNewVertices(KRArray<KRVec3f>& positions, KRArrayByBlocs<int>* sources, KRArray<float>* weights);
    void addNewVertices(KRArray<KRVec3f>& positions);
    void addNewVertices(const KRStaticArray<const KRVec3f>& positions);
    // k = sources.size() / positions.size() sources per new vertex when whole;
    // sources is taken by exchange.
    void addNewVertices(KRArray<KRVec3f>& positions, KRArray<int>& sources);
    void addNewVertex(const KRVec3f& position, KRArray<int>* sources);
    // Appends the faces of faces, whose vertex array must be this mesh's own
    // (KREmbedding3D::setExternalVertices). False, with nothing changed, when
    // it is not.
    bool addNewFaces(const KRMesh& faces, const KRMeshTopology::KRFacesModifDesc* desc);
    // Appends another mesh with its own vertices, faces and maps (not its UV
    // sets, selections or curves). False for a mesh sharing this vertex array.
    bool addMesh(const KRMesh& other, const KRMeshTopology::KRFacesModifDesc* desc);
    // The meshes appended in order as addMesh would one after the other, in
    // one pass: positions, corners and face starts sized once for all of
    // them and the maps taken out once, so that many small meshes cost what
    // their elements cost. False, with nothing changed, when one of them
    // shares this vertex array.
    bool addMeshes(const KRArray<const KRMesh*>& others);

    // ---- Caches: never null; with build an invalid cache is built first ----
    KRMeshCentersCache* getCentersCache(bool build) const;
    KRMeshTrianglesCache* getTrianglesCache(bool build) const;
    KRMeshSymmetryCache* getSymmetryCache(bool build) const;
    KRMeshFeatureCurvesCache* getFeatureCurvesCache(bool build) const;
    KRMeshTreeCache* getTreeCache(bool build) const;
    KRMeshBBoxCache* getBBoxCache(bool build) const;
    KRMeshNormalsCache* getNormalsCache(bool build) const;
    // With build the display colours are brought up to date first.
    KRMeshRenderCache* getRenderCache(bool build) const;
    // The topology and charts caches of the faces and of every UV set, then
    // the centres, normals, triangles, (symmetry,) tree, render, bounding-box
    // and feature-curves caches: a cleared mesh never answers a stale box.
    void clearCaches(bool withSymmetry);

    // ---- Maps, selections, curves ----
    const KRMeshMaps& getMeshMaps() const { return *maps; }
    KRMeshMaps& getMeshMapsForModif() { return *maps; }
    const KRMeshSelections& getMeshSelections() const { return *selections; }
    KRMeshSelections& getMeshSelectionsForModif() { return *selections; }
    const KRMeshCurves& getMeshCurves() const { return *curves; }
    KRMeshCurves& getMeshCurvesForModif() { return *curves; }

    // ---- UV sets ----
    // The set at index, created (empty, attached) when the slot is null or,
    // with create, beyond the list; null for a negative index.
    KRMeshUVs* getUVs(int index, bool create) const;
    KRMeshUVs* getUVsForModif(int index, bool create) { return getUVs(index, create); }
    int getNumUVSets() const { return static_cast<int>(uvSets.size()); }
    int getCurrentUVSetIndex() const { return currentUVSetIndex; }
    KRMeshUVs* getCurrentUVs() const { return currentUVs; }
    bool setCurrentUVSetIndex(int index);
    // Deletes set index (never set 0); the list keeps its length.
    void deleteUVSetInternal(int index);
    // Takes set index out of the list (later sets move down) and deletes it.
    void removeUVSet(int index);
    void copyUVsInternal(const KRMesh& other, bool withCaches);

    // ---- Display colours and visibility ----
    void setNeedMeshColorUpdate() { needMeshColorUpdate = true; }
    bool getNeedMeshColorUpdate() const { return needMeshColorUpdate; }
    void updateMeshColors() const;
    void onBeforeColorsValueModif(const KRArray<int>* changed) override;
    void onAfterColorsValueModif(const KRArray<int>* changed) override;
    void onBeforeColorsArrayModif() override;
    // The face visibility bits, null without a visibility map.
    const KRBoolArray* getVisibilityMap() const override;
    // The visibility bits only when some face is hidden.
    const KRBoolArray* getVisibilityMap2() const;
    const KRBoolArray* getVisibilityEdgeFlags() const override;
    bool hasHiddenFaces() const;

    // ---- Bounds, area and visibility queries (KRMeshBoundsAndVisibility.cpp) ----
    // The box of every vertex: the tree's root box when the tree cache is
    // valid, else the bounding-box cache's (built on request). Both follow
    // vertex moves, so the box is always that of the current positions.
    KRBBox3f getBBox() const;
    // True when a box is available (builds the bounding-box cache when the
    // tree cache is not valid).
    bool getBBox_isComputed() const;
    // The box of the vertices of the visible faces (the whole box without a
    // visibility map).
    const KRBBox3f& getVisibleFacesBBox() const;
    // The total face area, from the triangles cache.
    float getMeshArea() const;
    // Some face with a corner on vertex has its bit in faceVisible (faces past
    // the bits count as hidden). Builds the topology cache when needed.
    bool vertexIsVisible(int vertex, const KRBoolArray& faceVisible) const;
    // True without a visibility map.
    bool vertexIsVisible(int vertex) const;
    // Deselects hidden items (nothing when no face is hidden): faces by the
    // visibility bits, edges by the visible-edge flags of the mesh's faces or,
    // with uv, of the current UV set's faces, vertices (any other type) by
    // vertexIsVisible.
    void filterSelWithVisibilityMap(KRTopoItemType type, KRBoolArray& selection, bool uv) const;
    // The same for a list of faces or edges, keeping the list order; lists of
    // other types are left unchanged.
    void filterSelWithVisibilityMap(KRTopoItemType type, KRArray<int>& indices, bool uv) const;

    // ---- Vertex moves (KRMeshVertexMoves.cpp) ----
    // Applies a move: symmetric completion when asked, notices before and
    // after, reference items reset, scene signal, undo (see KRSetVerticesData
    // for what comes back in the caller's arrays). A whole-array move whose
    // array does not hold one position per vertex changes the vertex count
    // and takes the topological road of swapVertices; a listed move with an
    // index outside the vertices, or with fewer positions than indices,
    // changes nothing.
    void setVertices(KRSetVerticesData& move);
    // A copy of positions replaces the position array (see swapVertices).
    void setVertices(const KRStaticArray<KRVec3f>& positions);
    // Exchanges positions with the mesh's: a whole-array move when the count
    // is the vertex count, otherwise a topological edit (topoModif notices)
    // that changes the count. The caller receives the previous positions.
    void swapVertices(KRArray<KRVec3f>& positions);
    void swapVertices(KRArray<KRVec3f>& positions, KRTopoModif& topoModif);
    // The notices around a move, to the caches that follow positions, and
    // after it to the UV sets and the scene ('MshP').
    void onBeforePointsValueModif(KRSetVerticesData& move);
    void onAfterPointsValueModif(KRSetVerticesData& move);

    // The process-wide copy of a mesh kept between the before and after
    // notices of a face replacement for undo (one editing thread).
    static KRMesh& getMeshCopyForUndo();
    static KRMesh* s_meshCopyForUndo_InitialMeshPtr;

private:
    void createOwnedParts();
    void destroyOwnedParts();
    KRMeshUVs* createUVSetAt(int index) const;
    void refreshCurrentUVs();
    void signalSceneChange(unsigned int code);
    void deleteUVSetEntry(int index);
    void unifyMeshTypeWith(const KRMesh& added);
    void replaceFacesForEdit(KRMeshTopoModifData& edit, KRArray<int>& oldStarts, KRArray<int>& oldCorners,
                             bool& convertedHardEdges);
    void tellCachesOfEdit(KRMeshTopoModifData& edit);
    void appendFacesByType(KRArray<int>& corners, KRArray<int>* starts, const KRMeshTopology::KRFacesModifDesc* desc);

    mutable KRArray<KRMeshUVs*> uvSets;
    int currentUVSetIndex = -1;
    KRMeshUVs* currentUVs = nullptr;
    KRMeshMaps* maps = nullptr;
    KRMeshSelections* selections = nullptr;
    KRMeshCurves* curves = nullptr;
    KRMeshNormalsCache* normalsCache = nullptr;
    KRMeshCentersCache* centersCache = nullptr;
    KRMeshTrianglesCache* trianglesCache = nullptr;
    KRMeshSymmetryCache* symmetryCache = nullptr;
    KRMeshTreeCache* treeCache = nullptr;
    KRMeshBBoxCache* bboxCache = nullptr;
    KRMeshRenderCache* renderCache = nullptr;
    KRMeshFeatureCurvesCache* featureCurvesCache = nullptr;
    mutable bool needMeshColorUpdate = true;
};
