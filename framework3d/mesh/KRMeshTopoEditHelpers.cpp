/*
 * Rebuilds a mesh's face arrays after faces are removed and appended, carries maps along when
 * meshes are joined, and finds old hard-edge chains again on an edited mesh. The face build only
 * reads the mesh and fills output arrays, which the edit code then swaps in. Its renumberings are
 * indexed by the new element and hold the old one, or -1 for an element without an origin. The
 * chain search inverts such a list for vertices, then hands consecutive path vertices to
 * __tagNewEdges.
 */
#include "framework3d/mesh/KRMeshTopoEditHelpers.h"

#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRToNewToOld.h"

#include <cfloat>

namespace {

// Takes the list form when it is current, otherwise the bit form, and gives 0 when neither is. The
// face build only compares the result with zero, to know whether anything is removed at all.
int countRemovedFaces(const KRFlaggedIndexArray<int>& removed) {
    if (removed.m_listCurrent && removed.m_list != nullptr) {
        return static_cast<int>(removed.m_list->size());
    }
    return removed.m_bits != nullptr && removed.m_bitsCurrent ? static_cast<int>(removed.m_bits->getNumberOfBitSet())
                                                              : 0;
}

// The bit array may be shorter than the face count: faces past its end count as not flagged.
bool isFlagged(const KRBoolArray& flags, int f) { return f < flags.size() && flags.getBit(f); }

void appendFaceStarts(KRArray<int>& starts, const KRArray<int>& addedStarts) {
    const int base = starts.empty() ? 0 : starts.back();
    if (starts.empty()) {
        starts.push_back(0);
    }
    // The first added entry is skipped because it marks the position where starts already ends.
    // With starts {0, 3, 7} and added {0, 4, 8} the base is 7 and the result is {0, 3, 7, 11, 15}.
    for (long long i = 1; i < addedStarts.size(); ++i) {
        starts.push_back(addedStarts[i] + base);
    }
}

// The added faces' UV corners go to each slot; a slot whose length no longer
// matches the corners is emptied, so the edit clears that UV set.
void appendAddedUVCorners(KRArray<KRArray<int>>& newUVCorners, const KRMesh& addedFaces, long long cornerCount) {
    for (long long i = 0; i < newUVCorners.size(); ++i) {
        const KRMeshUVs* addedSet = addedFaces.getUVs(static_cast<int>(i), false);
        KRArray<int>& slot = newUVCorners[i];
        if (addedSet == nullptr) {
            slot.clear();
        } else {
            const KRArray<int>& corners = addedSet->getCornerIndices();
            slot.insert(slot.end(), corners.begin(), corners.end());
        }
        // This also catches a slot whose kept part was skipped by the face build: with 12 kept and
        // 4 added corners it holds 4 entries instead of 16.
        if (slot.size() != cornerCount) {
            slot.clear();
        }
    }
}

}  // namespace

bool __buildArraysForRmvAndAddNewFaces(KRArray<int>& newFaceStarts, KRArray<int>& newCorners,
                                       KRArray<KRArray<int>>& newUVCorners, const KRMesh& mesh,
                                       const KRMesh* addedFaces, const KRFlaggedIndexArray<int>& removed,
                                       const KRArray<int>* addedToOld, KRArray<int>& toOldFaces,
                                       KRArray<int>& toOldEdgeUses, bool withEdgeUses) {
    if (addedFaces != nullptr && &addedFaces->getVerticesArray() != &mesh.getVerticesArray()) {
        return false;
    }
    const int oldFaces = mesh.getNumFaces();
    const int addedFaceCount = addedFaces != nullptr ? addedFaces->getNumFaces() : 0;
    const int removedCount = countRemovedFaces(removed);
    const KRBoolArray& flags = removed.getBoolArray();
    const bool ngons = mesh.getMeshType() == kKRNGonMeshType;

    // With nothing to keep, the added arrays are copied whole. No renumbering is written and
    // newUVCorners gets no slots, so the loop over slots in replaceFacesForEdit does not run.
    if (addedFaces != nullptr && oldFaces == 0 && removedCount == 0) {
        newCorners = addedFaces->getCornerIndices();
        if (ngons) {
            newFaceStarts = addedFaces->getFaceStarts();
        }
        return true;
    }
    if (ngons) {
        newFaceStarts.push_back(0);
    }
    newUVCorners.resize(mesh.getNumUVSets());

    // A matching addedToOld gives a full renumbering even when nothing is removed. Without it,
    // taking faces 1 and 3 out of 5 and adding 2 gives {0, 2, 4, -1, -1}; a plain addition leaves
    // toOldFaces empty.
    if (addedToOld != nullptr && addedToOld->size() == addedFaceCount) {
        for (int f = 0; f < oldFaces; ++f) {
            if (!isFlagged(flags, f)) {
                toOldFaces.push_back(f);
            }
        }
        toOldFaces.insert(toOldFaces.end(), addedToOld->begin(), addedToOld->end());
    } else if (removedCount > 0) {
        for (int f = 0; f < oldFaces; ++f) {
            if (!isFlagged(flags, f)) {
                toOldFaces.push_back(f);
            }
        }
        toOldFaces.resize(toOldFaces.size() + addedFaceCount, -1);
    }

    const KRArray<int>& corners = mesh.getCornerIndices();
    for (int f = 0; f < oldFaces; ++f) {
        if (removedCount > 0 && isFlagged(flags, f)) {
            continue;
        }
        const int start = mesh.getFaceStart(f);
        const int end = mesh.getFaceEnd(f);
        newCorners.insert(newCorners.end(), corners.begin() + start, corners.begin() + end);
        if (ngons) {
            newFaceStarts.push_back(static_cast<int>(newCorners.size()));
        }
        // Edge uses are numbered like corners, so this list stays parallel to newCorners: dropping
        // the first of several quads makes it start with 4, 5, 6, 7.
        if (withEdgeUses) {
            for (int c = start; c < end; ++c) {
                toOldEdgeUses.push_back(c);
            }
        }
        for (long long i = 0; i < newUVCorners.size(); ++i) {
            const KRMeshUVs* uvs = mesh.getUVs(static_cast<int>(i), false);
            // start and end are positions in the mesh's corners, so a UV set of another length
            // cannot be cut with them and its slot gets nothing here.
            if (uvs != nullptr && uvs->getNumCorners() == mesh.getNumCorners()) {
                const KRArray<int>& uvCorners = uvs->getCornerIndices();
                newUVCorners[i].insert(newUVCorners[i].end(), uvCorners.begin() + start, uvCorners.begin() + end);
            }
        }
    }

    if (addedFaces != nullptr) {
        const KRArray<int>& added = addedFaces->getCornerIndices();
        newCorners.insert(newCorners.end(), added.begin(), added.end());
        if (ngons) {
            appendFaceStarts(newFaceStarts, addedFaces->getFaceStarts());
        }
        if (withEdgeUses) {
            toOldEdgeUses.resize(toOldEdgeUses.size() + added.size(), -1);
        }
        appendAddedUVCorners(newUVCorners, *addedFaces, newCorners.size());
    }
    return true;
}

void getNewEdgesFromOldEdgPath(KRBoolArray& edges, const KRArrayByBlocs<int>& paths, int oldVertexCount,
                               const KRToNewToOld& verticesRemap, const KRMesh& mesh) {
    const unsigned char mode = verticesRemap.getMode();
    KRArray<int> oldToNew;
    // In these two modes an old vertex index is still valid on the edited mesh, so no table is
    // needed.
    const bool identity = mode == KRToNewToOld::kModeUnchanged || mode == KRToNewToOld::kModeAppended;
    if (!identity) {
        if (verticesRemap.toOld == nullptr) {
            return;
        }
        oldToNew.resize(oldVertexCount, -1);
        const KRArray<int>& toOld = *verticesRemap.toOld;
        // Inverts the list: toOld {2, 0, -1} with 3 old vertices gives oldToNew {1, -1, 0}. If
        // several new vertices come from one old vertex, the last of them is kept.
        for (long long i = 0; i < toOld.size(); ++i) {
            if (toOld[i] >= 0 && toOld[i] < oldVertexCount) {
                oldToNew[toOld[i]] = static_cast<int>(i);
            }
        }
    }
    const KRMeshTopoCache* cache = mesh.getTopoCache(true);
    edges.assign(cache->numEdges, false);
    KRIncrFlagArray<unsigned int> marks;
    marks.reset(mesh.getNumVertices());
    for (long long p = 0; p < paths.getNumBlocs(); ++p) {
        int previous = -1;
        for (int oldVertex : paths.getBloc(p)) {
            if (oldVertex < 0 || oldVertex >= oldVertexCount) {
                continue;
            }
            const int v = identity ? oldVertex : oldToNew[oldVertex];
            // A lost vertex is skipped without resetting previous, so in a path 4, 5, 6 where 5 is
            // gone the pair tried is 4 and 6.
            if (v < 0 || v >= mesh.getNumVertices()) {
                continue;
            }
            if (previous >= 0) {
                __tagNewEdges(edges, mesh, marks, previous, v);
            }
            previous = v;
        }
    }
}

void __tagNewEdges(KRBoolArray& edges, const KRMesh& mesh, KRIncrFlagArray<unsigned int>& marks, int from, int to) {
    const KRMeshTopoCache* cache = mesh.getTopoCache(true);
    const KRArray<int>& pairs = cache->edges;
    auto otherEnd = [&pairs](int e, int v) { return pairs[2 * e] == v ? pairs[2 * e + 1] : pairs[2 * e]; };
    // marks is shared by successive calls, so the neighbours left by the previous pair must go
    // first.
    marks.clearAll();
    for (int e : cache->v2e.getBloc(from)) {
        const int w = otherEnd(e, from);
        if (w == to) {
            edges.setBit(e);
            return;
        }
        marks.setFlag(w);
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    float best = FLT_MAX;
    int bestVertex = -1;
    // A marked neighbour of to is common to both ends, and the shortest detour wins: from (0,0,0)
    // to (2,0,0), passing by (1,0,0) costs 2 and beats (1,1,0) at about 2.83. On a tie the first
    // one found stays.
    for (int e : cache->v2e.getBloc(to)) {
        const int w = otherEnd(e, to);
        if (!marks.isFlagged(w)) {
            continue;
        }
        const float length = (positions[w] - positions[from]).length() + (positions[to] - positions[w]).length();
        if (length < best) {
            best = length;
            bestVertex = w;
        }
    }
    if (bestVertex < 0) {
        return;
    }
    const int first = KRMeshTopoCache::findEdgeFrom2Vertices(from, bestVertex, pairs, cache->v2e);
    const int second = KRMeshTopoCache::findEdgeFrom2Vertices(bestVertex, to, pairs, cache->v2e);
    if (first >= 0) {
        edges.setBit(first);
    }
    if (second >= 0) {
        edges.setBit(second);
    }
}

namespace {

// The number of elements of a map's target in mesh, for the targets a merge
// grows; -1 for the others.
int elementCount(int target, const KRMesh& mesh) {
    switch (target) {
        case KRMeshMapBase::kTargetVertex:
            return mesh.getNumVertices();
        case KRMeshMapBase::kTargetFace:
            return mesh.getNumFaces();
        case KRMeshMapBase::kTargetCorner:
            return mesh.getNumCorners();
        case KRMeshMapBase::kTargetEdge:
            return mesh.getTopoCache(true)->numEdges;
        default:
            return -1;
    }
}

bool mergesTarget(int target, bool vertexMaps, bool faceMaps, bool cornerMaps, bool edgeMaps) {
    switch (target) {
        case KRMeshMapBase::kTargetVertex:
            return vertexMaps;
        case KRMeshMapBase::kTargetFace:
            return faceMaps;
        case KRMeshMapBase::kTargetCorner:
            return cornerMaps;
        case KRMeshMapBase::kTargetEdge:
            return edgeMaps;
        // Maps of other targets pass whatever the flags are. elementCount gives -1 for them, so
        // they can be appended to but are not grown.
        default:
            return true;
    }
}

}  // namespace

void mergeMaps(KRMeshMaps& maps, const KRMeshMaps& other, const KRMesh& otherMesh, bool vertexMaps, bool faceMaps,
               bool cornerMaps, bool edgeMaps, bool growUnmatched) {
    // Walks the maps of the receiving mesh, so a map that exists only in other is not created.
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        KRMeshMapBase* map = maps.getMap(i);
        if (map == nullptr || !mergesTarget(map->target, vertexMaps, faceMaps, cornerMaps, edgeMaps)) {
            continue;
        }
        bool appended = false;
        for (int j = 0; j < other.getNumMaps(); ++j) {
            const KRMeshMapBase* source = other.getMap(j);
            if (source != nullptr && source->target == map->target && source->id == map->id) {
                // The append stands first so that it still runs once appended is true.
                appended = map->appendOtherMap(*source) || appended;
            }
        }
        if (appended || !growUnmatched) {
            continue;
        }
        // Keeps the map in step with the joined mesh: a face map of 10 values grows to 14 for 4
        // added faces.
        const int added = elementCount(map->target, otherMesh);
        if (added >= 0) {
            map->fitNewSize(map->getSize() + added);
        }
    }
}
