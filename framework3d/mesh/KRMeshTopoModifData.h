#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshType.h"
#include "framework3d/mesh/KRToNewToOld.h"

class KRMesh;
class KRMeshMaps;

// The description of one complete topological edit: an algorithm fills it,
// KRMesh::applyTopoModif performs it once and hands the same record to every
// receiver (maps, selections, curves, UV sets, caches, undo).
//
// The record only stores pointers to the caller's arrays (plus a few arrays of
// its own); the setters do nothing else. Not copyable: the copy constructor
// gives an empty edit and takes nothing over.
class KRMeshTopoModifData {
public:
    KRMeshTopoModifData();
    KRMeshTopoModifData(const KRMeshTopoModifData&);
    KRMeshTopoModifData& operator=(const KRMeshTopoModifData&) = delete;
    ~KRMeshTopoModifData();

    // The whole vertex array is exchanged with v.
    void swapVertices(KRArray<KRVec3f>& v) { verticesToSwap = &v; }
    // Appends v (copied), each new vertex interpolated from its bloc of
    // sources with the weights (null: equal weights).
    void addNewVertices(KRArray<KRVec3f>& v, KRArrayByBlocs<int>* sources, KRArray<float>* weights);
    void addNewVertices(KRArray<KRVec3f>& v);
    void addNewVertices(const KRStaticArray<const KRVec3f>& v);
    // Appends v with k sources per new vertex, where k = sources.size() / v.size()
    // must be whole (otherwise no sources are kept). sources is taken by
    // exchange: the caller's array comes back empty.
    void addNewVertices(KRArray<KRVec3f>& v, KRArray<int>& sources);

    void swapFaces(KRArray<int>& faceStarts, KRArray<int>& cornerIndices, _KRMeshType type);
    // With sameFaces every face keeps its index (facesRemap mode 1).
    void swapFaceIndices(KRArray<int>& cornerIndices, bool sameFaces);
    void swapQuads(KRArray<int>& cornerIndices);
    void swapTriangles(KRArray<int>& cornerIndices);
    // Appends the faces of m, whose vertex array must be the edited mesh's own
    // (bound with KREmbedding3D::setExternalVertices).
    void addNewFaces(const KRMesh& m) { addFacesMesh = &m; }

    // The faces to delete, borrowed as a list, borrowed as bits, or taken over
    // whole (the caller's set receives the previous one).
    void removeFaces(const KRArray<int>& faces);
    void removeFaces(const KRBoolArray& flags);
    void removeFaces(KRFlaggedIndexArray<int>& faces);

    // Some face is flagged for removal and nothing is added or replaced.
    bool isRemoveFacesOnlyCase() const;
    // Maps that travel with the edit, created empty on the first call and owned
    // by the record.
    KRMeshMaps* getExtraMaps();
    // For a receiver during the apply of a removal-only edit of an n-gon mesh:
    // builds cornersRemap's toOld from the old face starts. False when it
    // cannot (see the source) or was already built.
    bool buildToOldCornersIfPossible();

    KRArray<KRVec3f>* verticesToSwap = nullptr;
    KRArray<KRVec3f>* newVertices = nullptr;
    // Used when newVertices is null.
    KRStaticArray<const KRVec3f> newVerticesView;
    const KRArrayByBlocs<int>* interpSources = nullptr;
    const KRArray<float>* interpWeights = nullptr;
    KRArray<int>* newCornerIndices = nullptr;
    KRArray<int>* newFaceStarts = nullptr;
    _KRMeshType newMeshType = kKRKeepMeshType;
    KRFlaggedIndexArray<int> facesToRemove;
    const KRMesh* addFacesMesh = nullptr;
    // Mirror the edit through the mesh's symmetry before applying it.
    bool symmetrize = false;
    KRToNewToOld verticesRemap;
    // Before the edit a caller adding faces may give one entry per added face
    // (the old face it continues); the edit replaces it by the full renumbering.
    KRToNewToOld facesRemap;
    // Mode 1 when the edit keeps every corner; else built on request.
    KRToNewToOld cornersRemap;
    KRToNewToOld edgeUsesRemap;
    // Receivers act only on mode 1 (every edge kept).
    KRToNewToOld edgesRemap;
    KRArrayByBlocs<int> ownedSources;
    KRMeshMaps* extraMaps = nullptr;
    // Set by applyTopoModif while it runs; valid only during that call.
    KRMesh* editedMesh = nullptr;
    const KRArray<int>* oldFaceStarts = nullptr;
    const KRArray<int>* oldCornerIndices = nullptr;

    // Some face is flagged for removal (a non-empty current list, or a set bit
    // in the current bit form).
    bool someFaceFlaggedForRemoval() const;
    // The edit appends vertices (from newVertices or a non-empty view).
    bool appendsVertices() const { return newVertices != nullptr || !newVerticesView.empty(); }
};
