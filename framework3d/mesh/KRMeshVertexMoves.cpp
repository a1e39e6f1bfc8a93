/*
 * Moves the vertices of a mesh and keeps its caches and the undo step in line with them.
 * setVertices completes a move with mirror vertices when asked, notifies the caches, writes or
 * exchanges the positions, notifies again, and last records undo or hands the replaced positions
 * back. swapVertices sends an array of unchanged length down that same path and treats any other
 * length as a topology change. The move record carries results such as someVerticesOnly from one
 * step to the next, so the order of the steps matters.
 */
#include "framework3d/mesh/KRMesh.h"

#include "framework/app/KRFourCharCode.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMoveUndoMergeRule.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <cstdint>

namespace {

// Surplus positions are accepted, since the writing loop runs over the indices alone. The whole
// list is checked before anything is written, so a refused move leaves no vertex half moved.
bool listedMoveIsApplicable(const KRArray<int>& indices, long long numNewPositions, int numVertices) {
    if (numNewPositions < indices.size()) {
        return false;
    }
    for (int v : indices) {
        if (v < 0 || v >= numVertices) {
            return false;
        }
    }
    return true;
}

// Writes entry j of values at vertex indices[j]. With saved, the replaced
// positions are kept in list order; backwards walks the list from its end so
// that undoing a forward walk over a list naming a vertex twice restores that
// vertex's first saved position.
void writeListedPositions(KRArray<KRVec3f>& positions, const KRArray<int>& indices, const KRArray<KRVec3f>& values,
                          KRArray<KRVec3f>* saved, bool backwards) {
    KRVec3f* p = positions.data();
    const int* index = indices.data();
    const KRVec3f* value = values.data();
    const long long count = indices.size();
    if (saved == nullptr) {
        for (long long j = 0; j < count; ++j) {
            p[index[j]] = value[j];
        }
        return;
    }
    saved->resize(count);
    KRVec3f* kept = saved->data();
    // With the list 5, 5 and values a, b, a forward walk from position x saves x, a and leaves b.
    // Undoing with x, a from the end writes a, then x, and keeps a, b for the redo.
    if (backwards) {
        for (long long j = count - 1; j >= 0; --j) {
            kept[j] = p[index[j]];
            p[index[j]] = value[j];
        }
        return;
    }
    for (long long j = 0; j < count; ++j) {
        kept[j] = p[index[j]];
        p[index[j]] = value[j];
    }
}

// An empty list stands for every vertex here too, so all the items are reset.
void resetReferenceItems(KRSetVerticesData& move, const KRArray<int>& indices) {
    if (move.vertexTopoItems == nullptr || move.topoItemsKept) {
        return;
    }
    KRArray<KRTopoItem>& items = *move.vertexTopoItems;
    if (indices.empty()) {
        for (KRTopoItem& item : items) {
            item = KRTopoItem();
        }
        return;
    }
    for (int v : indices) {
        // The item array may be shorter than the vertex array; vertices past its end have no item
        // to reset.
        if (v < items.size()) {
            items[v] = KRTopoItem();
        }
    }
}

void recordMoveUndo(KRMesh& mesh, KRSetVerticesData& move, KRArray<int>& indices, KRArray<KRVec3f>& saved) {
    KRMeshSceneHooks* hooks = KRMeshSceneHooks::get();
    const KRMeshSceneHooks::LastVertexMoveItem last = hooks->getLastVertexMoveItem(mesh);
    // On a merge the newly saved positions are dropped: the earlier item already holds the ones
    // from before the first merged move, and undo has to return to those.
    if (last.isVertexMove && last.sameShape && last.vertexIndices != nullptr &&
        KRMoveUndoMergeRule::mergesIntoLastItem(move.mergeUndo, *last.vertexIndices, last.numPositions, indices,
                                                saved.size())) {
        return;
    }
    // Also cleared when the rule was not consulted, for instance because the last item belongs to
    // another shape, so the caller can rely on the flag after the call.
    move.mergeUndo = false;
    KRArray<int> copied;
    if (!move.swapIndicesIntoUndo) {
        copied = indices;
    }
    hooks->pushVertexMoveUndo(mesh, move.swapIndicesIntoUndo ? indices : copied, saved, !last.isVertexMove);
}

KRVec3f transformPoint(const KRMatrix4f& m, const KRVec3f& p) {
    KRVec3f out;
    if (m.getMatrixType() > 4) {
        KRMatrixCode::multMatrixVec3f(&out.x, m.m, &p.x);
    } else {
        KRMatrixCode::multAffineMatrixVec3f(&out.x, m.m, &p.x);
    }
    return out;
}

KRVec3f transformDirection(const KRMatrix4f& m, const KRVec3f& d) {
    KRVec3f out;
    KRMatrixCode::multAffineMatrixVec3fAsDir(&out.x, m.m, &d.x);
    return out;
}

// The move completed for the mirror vertices (the buffers live with it): a
// vertex on the plane is kept on it, a mirrored vertex moves its mirror by
// the mirrored displacement. Only the reference items carry over; the rest of
// the record is a plain move.
struct SymmetricMove {
    KRArray<int> vertexIndices;
    KRArray<KRVec3f> newPositions;
    KRSetVerticesData record;
};

// False means that nothing was completed and the caller goes on with the move as given. That
// covers whole-array moves, lists that do not fit the mesh, and meshes without usable symmetry.
bool completeWithMirrors(SymmetricMove& completed, const KRMesh& mesh, const KRSetVerticesData& move) {
    if (move.vertexIndices == nullptr || move.vertexIndices->empty() || move.newPositions == nullptr ||
        !listedMoveIsApplicable(*move.vertexIndices, move.newPositions->size(), mesh.getNumVertices())) {
        return false;
    }
    if (!mesh.getSymmetryCache(false)->isSymmetryEnabled()) {
        return false;
    }
    const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(true);
    const KRArray<int>& mirrors = symmetry.getSymVertices();
    // The mirror table is indexed by vertex below, so it must have exactly one entry per vertex of
    // the mesh.
    if (!symmetry.hasSymmetry() || mirrors.size() != mesh.getNumVertices()) {
        return false;
    }
    const KRArray<int>& indices = *move.vertexIndices;
    const KRArray<KRVec3f>& positions = *move.newPositions;
    const KRStaticArray<KRVec3f>& current = mesh.getPositions();
    const bool itemsKept = move.vertexTopoItems != nullptr && move.topoItemsKept;
    completed.vertexIndices.reserve(2 * indices.size());
    completed.newPositions.reserve(2 * indices.size());
    // When a list names both vertices of a pair, the later one decides. For 3, 7 the completed
    // list is 3, 7, 7, 3, and writing it in order leaves both placed by the entry of 7.
    for (long long j = 0; j < indices.size(); ++j) {
        const int v = indices[j];
        const int m = mirrors[v];
        const KRVec3f& p = positions[j];
        completed.vertexIndices.push_back(v);
        completed.newPositions.push_back(m == v ? transformPoint(symmetry.getProjMat(), p) : p);
        // A negative mirror means the vertex has none, and a vertex that is its own mirror was
        // already projected above; neither gets a second entry.
        if (m < 0 || m == v) {
            continue;
        }
        completed.vertexIndices.push_back(m);
        // Mirroring the displacement instead of the position keeps any existing asymmetry. Across
        // the plane x = 0, a vertex going from x = 1 to 1.5 takes a mirror at -1.2 to -1.7.
        completed.newPositions.push_back(current[m] + transformDirection(symmetry.getSymMat(), p - current[v]));
        // The caller's items follow the listed vertices only, and topoItemsKept makes
        // resetReferenceItems skip the completed move, so the mirror's item has to be reset here.
        if (itemsKept && m < move.vertexTopoItems->size()) {
            (*move.vertexTopoItems)[m] = KRTopoItem();
        }
    }
    completed.record.vertexIndices = &completed.vertexIndices;
    completed.record.newPositions = &completed.newPositions;
    if (itemsKept) {
        completed.record.vertexTopoItems = move.vertexTopoItems;
        completed.record.topoItemsKept = true;
    }
    return true;
}

long long addressWord(const int* p) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(p)); }

}  // namespace

// A missing or empty array, or the mesh's own, changes nothing. Otherwise the caller's array is
// used for exchange, and its contents afterwards depend on whether undo was recorded.
void KRMesh::setVertices(KRSetVerticesData& move) {
    KRArray<KRVec3f>* given = move.newPositions;
    if (given == nullptr || given->empty() || given == &getVerticesArray()) {
        return;
    }
    if (move.symmetrize) {
        SymmetricMove completed;
        if (completeWithMirrors(completed, *this, move)) {
            // The completed record has symmetrize off, so this recursion goes one level deep.
            setVertices(completed.record);
            return;
        }
    }
    KRArray<int> wholeArray;
    KRArray<int>& indices = move.vertexIndices != nullptr ? *move.vertexIndices : wholeArray;
    // A whole array of another length is no move. swapVertices calls back here only for equal
    // lengths, so the two cannot loop.
    if (indices.empty() && given->size() != getNumVertices()) {
        swapVertices(*given);
        return;
    }
    if (!indices.empty() && !listedMoveIsApplicable(indices, given->size(), getNumVertices())) {
        return;
    }
    const bool recordsUndo =
        move.undoRedoKind == KRSetVerticesData::kDoKind && KRMeshSceneHooks::shapeMustRecordUndo(*this);
    if (isExternalVerticesConst()) {
        useInternalVertices(true);
    }
    // The caches get this notice while the old positions are still in place.
    onBeforePointsValueModif(move);
    KRArray<KRVec3f>& positions = getVerticesArrayForModif_internal();
    KRArray<KRVec3f> saved;
    if (indices.empty()) {
        move.someVerticesOnly = false;
        // The first exchange saves the old positions and leaves the mesh's array empty; the second
        // brings in the new ones and leaves that empty array with the caller. The record is then
        // pointed at the mesh's array, because the caller's no longer holds the new positions.
        saved.swap(positions);
        positions.swap(*given);
        move.newPositions = &positions;
        refreshPositionsView();
    } else {
        move.someVerticesOnly = true;
        // A listed move that is neither recorded nor part of undo or redo saves nothing, so the
        // final exchange leaves the caller's array empty.
        const bool keepsPrevious = recordsUndo || move.undoRedoKind != KRSetVerticesData::kDoKind;
        writeListedPositions(positions, indices, *given, keepsPrevious ? &saved : nullptr,
                             move.undoRedoKind == KRSetVerticesData::kUndoKind);
    }
    resetReferenceItems(move, indices);
    // This must come before the undo recording, which may take the index list by exchange and
    // leave it empty while the caches still need to know which vertices moved.
    onAfterPointsValueModif(move);
    if (recordsUndo) {
        recordMoveUndo(*this, move, indices, saved);
        return;
    }
    given->swap(saved);
}

void KRMesh::setVertices(const KRStaticArray<KRVec3f>& positions) {
    // The copy is needed because swapVertices exchanges the contents of its argument.
    KRArray<KRVec3f> copied(positions.begin(), positions.end());
    KRTopoModif notice;
    notice.kind = KRTopoModif::kVerticesKind;
    swapVertices(copied, notice);
}

void KRMesh::swapVertices(KRArray<KRVec3f>& positions) {
    KRTopoModif notice;
    notice.kind = KRTopoModif::kVerticesKind;
    swapVertices(positions, notice);
}

// With 8 vertices, an array of 8 becomes a plain move and topoModif goes unused; an array of 10 is
// exchanged between the two topology notices, and the caller gets the old 8 back.
void KRMesh::swapVertices(KRArray<KRVec3f>& positions, KRTopoModif& topoModif) {
    if (positions.size() == getNumVertices()) {
        KRArray<int> wholeArray;
        KRSetVerticesData move;
        move.newPositions = &positions;
        move.vertexIndices = &wholeArray;
        setVertices(move);
        return;
    }
    if (isExternalVerticesConst()) {
        useInternalVertices(true);
    }
    onBeforeTopoModif(topoModif);
    getVerticesArrayForModif_internal().swap(positions);
    refreshPositionsView();
    onAfterTopoModif(topoModif);
}

void KRMesh::onBeforePointsValueModif(KRSetVerticesData& move) {
    normalsCache->onBeforePointsValueModif(move);
    trianglesCache->onBeforePointsValueModif(move);
    centersCache->onBeforePointsValueModif(move);
    treeCache->onBeforePointsValueModif(move);
    bboxCache->onBeforePointsValueModif(move);
    renderCache->onBeforePointsValueModif(move);
}

void KRMesh::onAfterPointsValueModif(KRSetVerticesData& move) {
    normalsCache->onAfterPointsValueModif(move);
    trianglesCache->onAfterPointsValueModif(move);
    centersCache->onAfterPointsValueModif(move);
    // UV sets get only this later notice, and slots without a set are skipped.
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->onAfterPointsValueModif(move);
        }
    }
    treeCache->onAfterPointsValueModif(move);
    bboxCache->onAfterPointsValueModif(move);
    renderCache->onAfterPointsValueModif(move);
    // Snapping reads the feature curves' vertex maps, which a move makes stale.
    featureCurvesCache->onAfterPointsValueModif(move);
    // The signal carries the bounds of the moved list as addresses, and a null pair when the whole
    // array changed. The list may be emptied by the undo recording that follows, so the addresses
    // hold only during the signal.
    const KRArray<int>* moved = move.someVerticesOnly ? move.vertexIndices : nullptr;
    const int* begin = moved != nullptr ? moved->begin() : nullptr;
    const int* end = moved != nullptr ? moved->end() : nullptr;
    KRMeshSceneHooks::signalShapeContentChanged(*this, krFourCharCode("MshP"), this, getMeshChannel(),
                                                addressWord(begin), addressWord(end));
}
