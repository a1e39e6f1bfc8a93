// Butterfly vertices: vertices whose corners fall into several fans, found
// and split so that every fan gets a vertex of its own.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <numeric>

namespace {

bool isCandidate(const KRBoolArray* filter, int v) { return filter == nullptr || krBitOrFalse(*filter, v); }

// Whether the fan of the vertex's first corner misses some of its corners;
// corners and edges are scratch arrays, reused across vertices.
bool hasSeveralFans(const KRMeshTopology& topology, int v, KRArray<int>& corners, KRArray<int>& edges) {
    return !KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(corners, edges, topology, v, false, -1);
}

// The first butterfly vertex at or after from, -1 when there is none.
int nextButterflyVertex(const KRMeshTopology& topology, int from) {
    KRArray<int> corners;
    KRArray<int> edges;
    const int vertexCount = topology.getNumVertices();
    for (int v = from; v < vertexCount; ++v) {
        if (hasSeveralFans(topology, v, corners, edges)) {
            return v;
        }
    }
    return -1;
}

// Appends one vertex per entry of sources at its source's position and
// re-points the corners to newCorners (exchanged with the mesh's corners).
// With cornersKept the edit declares every corner kept, so that per-edge-use
// maps follow it.
//
// This is the whole edit of a vertex split in one place. The mesh has no
// general edit entry yet, so the edit is sent as the two notices its maps,
// selections and caches follow: vertices appended from their sources (vertex
// maps copy the source's values), then the corner indices replaced with the
// faces kept.
void applyVertexSplit(KRMesh& mesh, KRArray<int>& newCorners, KRStaticArray<const int> sources, bool cornersKept) {
    KRArrayByBlocs<int> sourceBlocs;
    sourceBlocs.offsets.reserve(sources.size() + 1);
    sourceBlocs.items.reserve(sources.size());
    for (int source : sources) {
        sourceBlocs.items.push_back(source);
        sourceBlocs.offsets.push_back(static_cast<int>(sourceBlocs.items.size()));
    }

    // An outside position array is never written: the mesh takes a copy.
    mesh.useInternalVertices(true);
    KRArray<KRVec3f> copies;
    copies.reserve(sources.size());
    for (int source : sources) {
        copies.push_back(mesh.getPositions()[source]);
    }
    mesh.addNewVertices(copies, &sourceBlocs, nullptr);

    KRArray<int> sameCorners;
    KRMeshTopology::KRFacesModifDesc desc;
    if (cornersKept) {
        sameCorners.resize(newCorners.size());
        std::iota(sameCorners.begin(), sameCorners.end(), 0);
        desc.toOldCorners = &sameCorners;
    }
    mesh.swapFaceIndices(newCorners, &desc);
}

// Runs the split plan on the candidates (null: every vertex) and applies it;
// the sources of the new vertices are appended to sources. Returns the number
// of new vertices.
int splitPass(KRMesh& mesh, const KRBoolArray* candidates, KRArray<int>& sources, bool cornersKept) {
    KRMeshTopoAlgo::SplitButterflyOptions options{true, candidates, {}};
    const long long before = sources.size();
    KRArray<int> newCorners;
    KRMeshTopoAlgo::splitButterflyVertices_internal(newCorners, sources, mesh, options);
    const long long created = sources.size() - before;
    if (created > 0) {
        applyVertexSplit(mesh, newCorners, KRStaticArray<const int>(sources.data() + before, created), cornersKept);
    }
    return static_cast<int>(created);
}

// An isolated non-manifold edge makes both its ends butterfly vertices;
// splitting one end may already separate the fans of the other. The end with
// fewer corners (the second on a tie) waits for the second pass.
void holdBackLighterEndsOfIsolatedNonManifoldEdges(KRBoolArray& candidates, const KRMesh& mesh) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if ((cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
        cache.updateBorderAndNMFEdges();
    }
    KRArrayByBlocs<int> groups;
    KRMeshTopoAlgo::groupConnectedEdges(groups, cache.nmfEdges, mesh, nullptr, nullptr);
    for (long long g = 0; g < groups.getNumBlocs(); ++g) {
        if (groups.getBlocSize(g) != 1) {
            continue;
        }
        const int e = groups.items[groups.offsets[g]];
        const int a = cache.edges[2 * e];
        const int b = cache.edges[2 * e + 1];
        const int held = krBlocSizeOrZero(cache.v2c, a) < krBlocSizeOrZero(cache.v2c, b) ? a : b;
        if (held < candidates.size()) {
            candidates.clearBit(held);
        }
    }
}

}  // namespace

bool KRMeshTopoAlgo::isButterflyVertex(const KRMeshTopology& topology, int vertex, bool) {
    KRArray<int> corners;
    KRArray<int> edges;
    return hasSeveralFans(topology, vertex, corners, edges);
}

void KRMeshTopoAlgo::getButterflyVertices(KRArray<int>& out, const KRMeshTopology& topology, bool) {
    out.reserve(20);
    for (int v = nextButterflyVertex(topology, 0); v >= 0; v = nextButterflyVertex(topology, v + 1)) {
        out.push_back(v);
    }
}

bool KRMeshTopoAlgo::hasButterflyVertices(const KRMeshTopology& topology, bool) {
    return nextButterflyVertex(topology, 0) >= 0;
}

void KRMeshTopoAlgo::splitButterflyVertices_internal(KRArray<int>& newCorners, KRArray<int>& sources,
                                                     const KRMeshTopology& topology,
                                                     const SplitButterflyOptions& options) {
    const int vertexCount = topology.getNumVertices();
    int nextVertex = vertexCount;
    KRArray<int> corners;
    KRArray<int> edges;
    KRArray<KRArray<int>> cornerFans;
    KRArray<KRArray<int>> edgeFans;
    for (int v = 0; v < vertexCount; ++v) {
        if (!isCandidate(options.vertexFilter, v) || !hasSeveralFans(topology, v, corners, edges)) {
            continue;
        }
        getCornersAndEdgesTurningAroundVertex(cornerFans, edgeFans, topology, v, false, -1);
        if (cornerFans.size() < 2) {
            continue;
        }
        if (nextVertex == vertexCount) {
            newCorners = topology.getCornerIndices();
            sources.reserve(50);
        }
        // The first fan keeps the vertex.
        for (long long fan = 1; fan < cornerFans.size(); ++fan) {
            sources.push_back(v);
            for (int c : cornerFans[fan]) {
                newCorners[c] = nextVertex;
            }
            ++nextVertex;
        }
    }
}

int KRMeshTopoAlgo::splitButterflyVertices_simple(KRArray<int>& sources, KRMesh& mesh, SplitButterflyOptions& options) {
    return splitPass(mesh, options.vertexFilter, sources, false);
}

int KRMeshTopoAlgo::splitButterflyVertices(KRMesh& mesh, SplitButterflyOptions& options) {
    const int vertexCount = mesh.getNumVertices();
    KRBoolArray candidates;
    if (options.vertexFilter != nullptr) {
        candidates = *options.vertexFilter;
    } else {
        candidates.assign(vertexCount, true);
    }
    holdBackLighterEndsOfIsolatedNonManifoldEdges(candidates, mesh);

    options.sourceVertices.clear();
    int created = splitPass(mesh, &candidates, options.sourceVertices, true);

    // Now only the held-back vertices; the vertices just created are none.
    candidates.resize(vertexCount, false);
    candidates.inverse();
    if (options.vertexFilter != nullptr) {
        candidates.inter(*options.vertexFilter);
    }
    created += splitPass(mesh, &candidates, options.sourceVertices, true);
    return created;
}
