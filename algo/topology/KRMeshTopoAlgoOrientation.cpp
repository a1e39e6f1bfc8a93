// Face orientation: which faces to reverse so that neighbours run their
// shared edges in opposite directions, and the reversal itself.

#include "KRMesh.h"
#include "KRMeshMaps.h"
#include "KRMeshTopoAlgo.h"
#include "KRMeshTopoModifData.h"
#include "KRMeshUVs.h"
#include "KRTopoAdapterDispatch.h"
#include "KRUABIndexList.h"

#include <algorithm>

namespace {

constexpr unsigned char kKeeps = 0;
constexpr unsigned char kReversed = 1;
constexpr unsigned char kNotVisited = 2;

enum class Propagation { kDone, kNonManifold, kConflict };

// Spreads the state of seed's face over every face reachable across edges
// with two uses, first in first out. reversedCount grows by the faces put
// in the reversed state.
template <typename Adapter>
Propagation propagateFrom(const Adapter& adapter, const KRMeshTopoCache& cache, int seed,
                          KRArray<unsigned char>& state, KRUABIndexList& queue, bool ignoreNonManifoldEdges,
                          long long& reversedCount) {
    state[seed] = kKeeps;
    queue.pushFIFO(seed);
    for (int g = queue.pop(); g != -1; g = queue.pop()) {
        for (int c = adapter.faceStart(g); c < adapter.faceEnd(g); ++c) {
            const int e = cache.fae[c];
            if (e == -1) {
                continue;
            }
            const long long uses = cache.e2c.getBlocSize(e);
            if (uses == 1) {
                continue;
            }
            if (uses > 2) {
                if (!ignoreNonManifoldEdges) {
                    return Propagation::kNonManifold;
                }
                continue;
            }
            const int first = cache.e2c.items[cache.e2c.offsets[e]];
            const int second = cache.e2c.items[cache.e2c.offsets[e] + 1];
            const int neighbour = adapter.face(first) != g ? adapter.face(first) : adapter.face(second);
            // Two uses at the same vertex run the edge the same way: one of
            // the two faces must turn.
            const bool sameWay = adapter.vertex(first) == adapter.vertex(second);
            const unsigned char required = sameWay ? static_cast<unsigned char>(1 - state[g]) : state[g];
            if (state[neighbour] == kNotVisited) {
                state[neighbour] = required;
                reversedCount += required;
                queue.pushFIFO(neighbour);
            } else if (state[neighbour] != required) {
                queue.clearOneByOne();
                return Propagation::kConflict;
            }
        }
    }
    return Propagation::kDone;
}

// Every face not reached yet seeds a propagation, in ascending order: the
// first seed of each chart is its lowest face, and a part of a chart joined
// to the rest only through ignored non-manifold edges is oriented on its own
// instead of being left as it is.
template <typename Adapter>
Propagation orientAll(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<unsigned char>& state,
                      bool ignoreNonManifoldEdges, long long& reversedCount) {
    const int faceCount = static_cast<int>(state.size());
    KRUABIndexList queue(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        if (state[f] != kNotVisited) {
            continue;
        }
        const Propagation result =
            propagateFrom(adapter, cache, f, state, queue, ignoreNonManifoldEdges, reversedCount);
        if (result != Propagation::kDone) {
            return result;
        }
    }
    return Propagation::kDone;
}

// The corner order of each listed face reversed in corners; the face ranges
// are the mesh's (a UV set has the same ones).
void reverseFaceRanges(KRArray<int>& corners, const KRMeshTopology& faces, const KRArray<int>& reversed) {
    for (int f : reversed) {
        std::reverse(corners.begin() + faces.getFaceStart(f), corners.begin() + faces.getFaceEnd(f));
    }
}

// For each corner after the reversal, the corner it was: corner j of a
// reversed face [s, e) was s + e - 1 - j. Its edge use runs along the old
// edge use before that corner, s + e - 2 - j (wrapping to e - 1).
void buildReversalOrigins(KRArray<int>& toOldCorners, KRArray<int>& toOldEdgeUses, const KRMeshTopology& faces,
                          const KRArray<int>& reversed) {
    const int cornerCount = faces.getNumCorners();
    toOldCorners.resize(cornerCount);
    for (int c = 0; c < cornerCount; ++c) {
        toOldCorners[c] = c;
    }
    toOldEdgeUses = toOldCorners;
    for (int f : reversed) {
        const int s = faces.getFaceStart(f);
        const int e = faces.getFaceEnd(f);
        for (int j = s; j < e; ++j) {
            toOldCorners[j] = s + e - 1 - j;
            const int use = s + e - 2 - j;
            toOldEdgeUses[j] = use < s ? e - 1 : use;
        }
    }
}

// Every UV set parallel to the faces reverses the same corner ranges, so
// that its corners keep matching the mesh's. A set whose corner array is
// borrowed cannot be rewritten and is left as it is.
void reverseUVSets(KRMesh& mesh, const KRArray<int>& reversed) {
    for (int i = 0; i < mesh.getNumUVSets(); ++i) {
        KRMeshUVs* uvs = mesh.getUVsForModif(i, false);
        if (uvs == nullptr || uvs->getNumCorners() != mesh.getNumCorners() || uvs->isCornerIndicesExternal()) {
            continue;
        }
        KRArray<int> uvCorners(uvs->getCornerIndices());
        reverseFaceRanges(uvCorners, mesh, reversed);
        uvs->swapFaceIndices(uvCorners);
        uvs->clearCaches();
    }
}

}  // namespace

bool KRMeshTopoAlgo::isOrientable(const KRMeshTopology& topology, KRArray<int>* facesToReverse,
                                  bool ignoreNonManifoldEdges) {
    if (!krHasTopoAdapter(topology.getMeshType())) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    KRArray<unsigned char> state(topology.getNumFaces(), kNotVisited);
    long long reversedCount = 0;
    Propagation result = Propagation::kDone;
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        result = orientAll(adapter, cache, state, ignoreNonManifoldEdges, reversedCount);
    });
    if (result == Propagation::kNonManifold) {
        return false;
    }
    if (result == Propagation::kConflict) {
        if (facesToReverse != nullptr) {
            facesToReverse->clear();
        }
        return false;
    }
    if (facesToReverse != nullptr) {
        facesToReverse->clear();
        facesToReverse->reserve(reversedCount);
        for (int f = 0; f < state.size(); ++f) {
            if (state[f] == kReversed) {
                facesToReverse->push_back(f);
            }
        }
    }
    return true;
}

bool KRMeshTopoAlgo::reorientMesh(KRMesh& mesh, bool ignoreNonManifoldEdges) {
    KRArray<int> reversed;
    if (!isOrientable(mesh, &reversed, ignoreNonManifoldEdges)) {
        return false;
    }
    if (reversed.empty()) {
        return true;
    }
    KRArray<int> newCorners(mesh.getCornerIndices());
    reverseFaceRanges(newCorners, mesh, reversed);
    KRArray<int> toOldCorners;
    KRArray<int> toOldEdgeUses;
    buildReversalOrigins(toOldCorners, toOldEdgeUses, mesh, reversed);
    reverseUVSets(mesh, reversed);

    // Hard edges kept per edge would be dropped by a corner change: stored
    // per edge use, they follow the edge-use origins.
    mesh.getMeshMaps().convertHardEdgesAsEdgeUseOnly();
    KRMeshTopoModifData edit;
    edit.swapFaceIndices(newCorners, true);
    edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.cornersRemap.setToOld(&toOldCorners, false);
    edit.edgeUsesRemap.setToOld(&toOldEdgeUses, false);
    mesh.applyTopoModif(edit);
    return true;
}

bool KRMeshTopoAlgo::isOrientedMesh(const KRTopology& topology) {
    const KRMeshTopology* faces = krAsMeshTopology(topology);
    if (faces == nullptr) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*faces);
    const KRArray<int>& corners = faces->getCornerIndices();
    for (int e = 0; e < cache.numEdges; ++e) {
        const long long uses = cache.e2c.getBlocSize(e);
        if (uses > 2) {
            return false;
        }
        if (uses == 2 && corners[cache.e2c.items[cache.e2c.offsets[e]]] ==
                             corners[cache.e2c.items[cache.e2c.offsets[e] + 1]]) {
            return false;
        }
    }
    return true;
}

void KRMeshTopoAlgo::getBadOrientMeshEdges(KRArray<int>& badEdges, const KRTopology& topology,
                                           bool includeNonManifoldEdges) {
    const KRMeshTopology* faces = krAsMeshTopology(topology);
    if (faces == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*faces);
    const KRArray<int>& corners = faces->getCornerIndices();
    for (int e = 0; e < cache.numEdges; ++e) {
        const long long uses = cache.e2c.getBlocSize(e);
        if (uses > 2 && includeNonManifoldEdges) {
            badEdges.push_back(e);
        }
        if (uses == 1) {
            continue;
        }
        const int first = cache.e2c.items[cache.e2c.offsets[e]];
        const int last = cache.e2c.items[cache.e2c.offsets[e + 1] - 1];
        if (corners[first] == corners[last]) {
            badEdges.push_back(e);
        }
    }
}
