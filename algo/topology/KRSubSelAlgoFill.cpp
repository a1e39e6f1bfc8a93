// Region operations on faces: the flood fill of an area and the splitting of
// polygon groups along cut edges.

#include "algo/topology/KRSubSelAlgo.h"

#include "algo/topology/KRDenseTagIds.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/app/KRUABIndexList.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <climits>

namespace {

// With no tag table every face matches; with one, a face past its end never matches.
bool sameTag(const KRArray<int>* tags, int tag, int face) {
    return tags == nullptr || (face < tags->size() && (*tags)[face] == tag);
}

// Flags the groups that a cut edge runs inside: an edge with at least two
// uses whose faces all carry one tag.
template <typename Adapter>
void markGroupsCutInside(KRBoolArray& marked, const Adapter& adapter, const KRMeshTopoCache& cache,
                         const KRBoolArray& cutEdges, const KRDenseTagIds& ids) {
    // The flag array and the edge table may differ in length: with 10 flags and 12 edges, edges 10
    // and 11 count as not cut, and surplus flags are ignored.
    const long long covered = std::min<long long>(cutEdges.size(), cache.numEdges);
    for (int e = 0; e < covered; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (!cutEdges.getBit(e) || uses.size() < 2) {
            continue;
        }
        const int id = ids.idOfFace(adapter.face(uses[0]));
        bool inside = id >= 0;
        // Stops at the first use whose face has another id, so an edge shared by three or more
        // faces marks a group only when all of them agree.
        for (long long k = 1; inside && k < uses.size(); ++k) {
            inside = ids.idOfFace(adapter.face(uses[k])) == id;
        }
        if (inside) {
            marked.setBit(id);
        }
    }
}

// The next tag above after that no face carries (never 0).
int nextFreeTag(const KRDenseTagIds& ids, int after) {
    // Counted in long long so that stepping past INT_MAX does not overflow; the search then wraps
    // to 1. With tags 1 and 2 in use, a call with after = 0 returns 3.
    long long tag = static_cast<long long>(after) + 1;
    for (;; ++tag) {
        if (tag > INT_MAX) {
            tag = 1;
        }
        if (!ids.isUsed(static_cast<int>(tag))) {
            return static_cast<int>(tag);
        }
    }
}

}  // namespace

// Spreads from startFace across shared edges, breadth first. startFace must be a valid face index
// and is flagged even when it is blocked or hidden. False is returned only for a topology without
// corners, and area is then left as it was.
bool KRSubSelAlgo::fillFaceArea(KRBoolArray& area, int startFace, const KRBoolArray* blockedFaces,
                                const KRBoolArray* barrierEdges, const KRMeshTopology& topology,
                                const KRArray<int>* faceTags) {
    if (topology.getNumCorners() == 0) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    // A tag table too short to hold startFace is dropped altogether, so the fill then crosses tag
    // borders freely.
    const KRArray<int>* tags = faceTags != nullptr && startFace < faceTags->size() ? faceTags : nullptr;
    const int tag = tags != nullptr ? (*tags)[startFace] : 0;
    const KRBoolArray* visible = topology.getVisibilityMap();
    const int faceCount = topology.getNumFaces();
    area.assign(faceCount, false);
    area.setBit(startFace);
    KRUABIndexList work(faceCount);
    work.pushFIFO(startFace);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        for (int u = work.pop(); u >= 0; u = work.pop()) {
            // Visibility is tested when a face leaves the queue, not when it is reached. A hidden
            // face touching the area is therefore flagged but passes nothing on, and a hidden
            // start face yields just itself.
            if (visible != nullptr && !krBitOrFalse(*visible, u)) {
                continue;
            }
            for (int c = adapter.faceStart(u); c < adapter.faceEnd(u); ++c) {
                const int e = cache.fae[c];
                if (e < 0 || (barrierEdges != nullptr && krBitOrFalse(*barrierEdges, e))) {
                    continue;
                }
                for (const int use : cache.e2c.getBloc(e)) {
                    const int a = adapter.face(use);
                    // The uses of an edge include the face being expanded, which its own area bit
                    // filters out here. Flagging a face at the moment it is queued lets it enter
                    // the queue only once, so a queue sized to the face count is enough.
                    if ((blockedFaces != nullptr && krBitOrFalse(*blockedFaces, a)) || !sameTag(tags, tag, a) ||
                        area.getBit(a)) {
                        continue;
                    }
                    area.setBit(a);
                    work.pushFIFO(a);
                }
            }
        }
    });
    return true;
}

// Gives each connected piece of a cut group its own tag. Without polygroups the pieces are
// numbered directly; otherwise only groups that a cut runs inside are taken apart, and the largest
// piece of each keeps the old tag. The mesh is read but not changed; the result is in newTags.
void KRSubSelAlgo::splitGroupsWithEdges(KRArray<int>& newTags, KRBoolArray& cutEdges, const KRMesh& mesh,
                                        SplitGroupsWithEdgesOptions&) {
    const KRArray<int>* tags = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    KRArrayByBlocs<int> pieces;
    KRArray<int> pieceOfFace;
    if (tags == nullptr) {
        KRMeshTopoAlgo::groupConnectedFaces(pieces, pieceOfFace, mesh, &cutEdges);
        newTags.clear();
        newTags.resize(mesh.getNumFaces(), 0);
        for (long long f = 0; f < newTags.size() && f < pieceOfFace.size(); ++f) {
            // Piece numbers serve as tags here, and a face with a negative piece number gets 0,
            // the same tag as piece 0.
            newTags[f] = std::max(0, pieceOfFace[f]);
        }
        return;
    }
    // Group tables go by dense ids: host tags may be anywhere in the int range.
    const KRDenseTagIds ids(*tags);
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    KRBoolArray marked(ids.count(), false);
    krDispatchOnTopoAdapter(mesh, cache,
                            [&](const auto& adapter) { markGroupsCutInside(marked, adapter, cache, cutEdges, ids); });
    KRBoolArray markedFaces(mesh.getNumFaces(), false);
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (krBitOrFalse(marked, ids.idOfFace(f))) {
            markedFaces.setBit(f);
        }
    }
    // The caller's cutEdges is handed over for writing, so it may come back changed. The marking
    // above has already read the cuts as they were passed in.
    selectFaceGroupsBoundary<int>(cutEdges, *tags, mesh, false);
    KRMeshTopoAlgo::groupConnectedFacesSubSel(pieces, pieceOfFace, mesh, markedFaces, true, &cutEdges, true);

    newTags = *tags;
    const long long pieceCount = pieces.getNumBlocs();
    KRArray<double> areas(pieceCount);
    for (long long b = 0; b < pieceCount; ++b) {
        areas[b] = KRMiscMeshAlgo::calcFacesArea(mesh, pieces.getBloc(b), 2);
    }
    KRArray<int> order(pieceCount);
    for (long long b = 0; b < pieceCount; ++b) {
        order[b] = static_cast<int>(b);
    }
    // Sorts ascending, and the loop below walks from the end, so the largest piece comes first.
    // Areas 5, 1, 3 give the order 1, 2, 0 and are visited as 0, 2, 1. Pieces of equal area have
    // no guaranteed order.
    std::sort(order.begin(), order.end(), [&areas](int x, int y) { return areas[x] < areas[y]; });
    KRBoolArray keeperFound(ids.count(), false);
    int lastNewTag = 0;
    for (long long k = pieceCount - 1; k >= 0; --k) {
        const KRStaticArray<const int> faces = pieces.getBloc(order[k]);
        const int id = ids.idOfFace(faces[0]);
        if (id < 0) {
            continue;
        }
        // The first piece met of a group is its largest and keeps the old tag. With tags 1 and 7
        // in use and group 7 cut into areas 5, 3 and 1, the largest stays 7 and the others become
        // 2 and 3.
        if (!keeperFound.getBit(id)) {
            keeperFound.setBit(id);
            continue;
        }
        // ids knows only the original tags, so the search resumes from the last tag handed out;
        // starting from 0 again would return the same tag for the next piece.
        lastNewTag = nextFreeTag(ids, lastNewTag);
        for (const int f : faces) {
            newTags[f] = lastNewTag;
        }
    }
}
