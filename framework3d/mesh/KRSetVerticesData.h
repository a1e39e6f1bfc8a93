#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRLocalPointModifInvalidFlags.h"

class KRMesh;
struct KRTopoItem;

// The description of one vertex move applied by KRMesh::setVertices and
// handed to every cache around it. It lives on the caller's stack for one
// call; the record of moved vertices it shares with the caches may outlive it.
// It only points at the caller's arrays and frees none of them.
class KRSetVerticesData {
public:
    static constexpr unsigned char kDoKind = 0;
    static constexpr unsigned char kUndoKind = 1;
    static constexpr unsigned char kRedoKind = 2;

    KRSetVerticesData() = default;
    KRSetVerticesData(const KRSetVerticesData&) = delete;
    KRSetVerticesData& operator=(const KRSetVerticesData&) = delete;
    ~KRSetVerticesData();

    // Called by a cache from its onAfterPointsValueModif with its own pending
    // record. An empty pending pointer takes the move's record (created on the
    // first request from vertexIndices and shared by every such cache); a
    // pending record is grown with the moved vertices, once per move however
    // many caches share it. The mesh is not read.
    void updateLocalPointModifInvalidFlagsPtr(const KRMesh* mesh, KRCountedPtr<KRLocalPointModifInvalidFlags>* pending);

    // One position per entry of vertexIndices, in the same order, or the whole
    // new array when vertexIndices is empty. After a whole-array move it
    // points at the mesh's own positions.
    KRArray<KRVec3f>* newPositions = nullptr;
    // The moved vertices; empty means every vertex. Must be set. The undo item
    // may take it (see swapIndicesIntoUndo).
    KRArray<int>* vertexIndices = nullptr;
    // kDoKind, or the kind of the undo event being applied: a non-zero kind
    // records nothing and hands the replaced positions back in newPositions.
    unsigned char undoRedoKind = kDoKind;
    // The undo item takes vertexIndices by exchange (leaving it empty).
    bool swapIndicesIntoUndo = true;
    // A listed move may merge into the previous move item of the same shape;
    // cleared by setVertices when it did not merge.
    bool mergeUndo = false;
    // Complete the move with the mirror vertices of the symmetry cache.
    bool symmetrize = false;
    // The caller's reference item of each vertex (indexed by vertex).
    KRArray<KRTopoItem>* vertexTopoItems = nullptr;
    // vertexTopoItems already follow this move; otherwise the items of the
    // moved vertices are reset.
    bool topoItemsKept = false;
    // Written by setVertices: true for a listed move. Caches refresh locally
    // only after such a move.
    bool someVerticesOnly = false;
    // The pending records of caches this move has already grown (not owned).
    KRArray<KRLocalPointModifInvalidFlags*> extendedRecords;
    // This move's own record of moved vertices, made on first request.
    KRCountedPtr<KRLocalPointModifInvalidFlags> localInvalidFlags;
};
