// Edge loops (straight on through vertices) and edge rings (across faces to
// the opposite edge), with their stop rules.

#include "algo/topology/KRSubSelAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <utility>

namespace {

// Walks on damaged topologies that would cycle without meeting a visited
// edge end after this many edges.
constexpr int kMaxWalkEdges = 500000;

// The stop tables every walk reads: hidden edges and, with symmetry
// followed on a mesh whose symmetry is enabled, each edge's mirror edge.
struct KRWalkTables {
    KRWalkTables(const KRMeshTopology& topology, const KRMeshTopoCache& cache, bool followSymmetry)
        : visible(topology.getVisibilityEdgeFlags()) {
        const KRMesh* mesh = dynamic_cast<const KRMesh*>(&topology);
        // The mirror table is fetched only once symmetry is known to be followed and enabled; in
        // the other cases mirror stays null and no edge stops a walk for symmetry.
        if (!followSymmetry || mesh == nullptr || !mesh->getSymmetryCache(false)->isSymmetryEnabled()) {
            return;
        }
        const KRArray<int>& table = mesh->getSymmetryCache(true)->getSymEdgesInd();
        // isOwnMirror indexes the table without a range check, so a table whose size does not
        // match the edge count is not used.
        mirror = table.size() == cache.numEdges ? &table : nullptr;
    }
    // Without visibility flags nothing is hidden; with them, an edge beyond their end counts as
    // hidden.
    bool isHidden(int e) const { return visible != nullptr && !krBitOrFalse(*visible, e); }
    // An edge that maps to itself lies on the symmetry plane, where walks stop.
    bool isOwnMirror(int e) const { return mirror != nullptr && (*mirror)[e] == e; }

    const KRBoolArray* visible;
    const KRArray<int>* mirror = nullptr;
};

// Edge e keeps its two vertices in slots 2e and 2e + 1, so edge 3 uses slots 6 and 7. v must be
// one of them: for any other vertex the first slot is returned.
int otherEnd(const KRMeshTopoCache& cache, int e, int v) {
    return cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
}

void setGrowing(KRBoolArray& flags, const KRArray<int>& edges) {
    for (const int e : edges) {
        if (e >= flags.size()) {
            flags.resize(e + 1LL, false);
        }
        flags.setBit(e);
    }
}

// Swapping replaces what the caller's array held rather than appending to it, and leaves the old
// content in list.
void handOver(KRArray<int>* out, KRArray<int>& list) {
    if (out != nullptr) {
        out->swap(list);
    }
}

}  // namespace

KRSubSelAlgo::EdgeLoopOptions::EdgeLoopOptions()
    : flags(0),
      stopEdges(nullptr),
      stopVertices(nullptr),
      followSymmetry(true),
      stopEdge(-1),
      lastVertex(-1),
      loopOut{nullptr, nullptr} {}

// Walks from one end of edge, at each vertex taking the edge opposite the current one. visited
// carries over between calls, so a walk from the other end neither lists the start edge again nor
// repeats edges already taken. True means the walk met a visited edge, hit the length limit or
// added at least one edge; on false, loop may still have gained the start edge.
bool KRSubSelAlgo::getEdgeLoop(KRArray<int>& loop, KRBoolArray& visited, int edge, bool firstEnd,
                               const KRMeshTopology& topology, EdgeLoopOptions& options) {
    options.stopEdge = -1;
    if (edge < 0) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    if (visited.size() < cache.numEdges) {
        visited.resize(cache.numEdges, false);
    }
    const KRWalkTables tables(topology, cache, options.followSymmetry);
    int vertex = cache.edges[2 * edge + (firstEnd ? 0 : 1)];
    if (!visited.getBit(edge)) {
        loop.push_back(edge);
        visited.setBit(edge);
    }
    int current = edge;
    int appended = 0;
    while (true) {
        if (options.stopVertices != nullptr && krBitOrFalse(*options.stopVertices, vertex)) {
            break;
        }
        int next = -1;
        getOppositeEdgeThroughVertex(next, current, vertex, topology, options.flags);
        // A hidden edge ends the walk without being reported, while a stop edge or a symmetry edge
        // below is left out of the loop but returned in stopEdge.
        if (next < 0 || tables.isHidden(next)) {
            break;
        }
        if ((options.stopEdges != nullptr && krBitOrFalse(*options.stopEdges, next)) || tables.isOwnMirror(next)) {
            options.stopEdge = next;
            break;
        }
        // On a closed loop this is the start edge coming round again. It is already listed, so it
        // is not appended twice.
        if (visited.getBit(next)) {
            options.lastVertex = vertex;
            return true;
        }
        loop.push_back(next);
        visited.setBit(next);
        // The walk leaves by the far end: coming to vertex 7 and taking edge (7, 9), it goes on
        // from 9.
        vertex = otherEnd(cache, next, vertex);
        current = next;
        if (++appended == kMaxWalkEdges) {
            return true;
        }
    }
    options.lastVertex = vertex;
    return appended > 0;
}

bool KRSubSelAlgo::getEdgeLoop(KRBoolArray& visited, int edge, bool firstEnd, const KRMeshTopology& topology,
                               EdgeLoopOptions& options) {
    KRArray<int> loop;
    if (!getEdgeLoop(loop, visited, edge, firstEnd, topology, options)) {
        return false;
    }
    // Reached only on success, so a failed walk leaves the caller's array alone although visited
    // may have gained the start edge.
    handOver(options.loopOut[firstEnd ? 0 : 1], loop);
    return true;
}

bool KRSubSelAlgo::getEdgeLoop(KRBoolArray& visited, const KRFlaggedIndexArray<int>& edges,
                               const KRMeshTopology& topology, EdgeLoopOptions& options) {
    bool any = false;
    for (const int e : edges.getIndexArray()) {
        for (const bool firstEnd : {true, false}) {
            // The call stands left of the || so that it runs even after an earlier success; the
            // other way round, later walks would be skipped. Each success overwrites the slot for
            // its end in loopOut, so the arrays hold the last successful walk for each end.
            any = getEdgeLoop(visited, e, firstEnd, topology, options) || any;
        }
    }
    return any;
}

// Crosses face after face, each time to the edge opposite the one it came in by. No visited flags
// are kept: closing is noticed by meeting the start edge, which a closed ring then lists both
// first and last. False means there was nothing to start from; any ring that was started returns
// true, even with just its own edge.
bool KRSubSelAlgo::getEdgeRing(KRArray<int>& ring, int edge, bool firstSide, const KRMeshTopology& topology,
                               EdgeRingOptions& options) {
    options.stopEdge = -1;
    if (KRArray<int>* out = options.ringOut[firstSide ? 0 : 1]) {
        out->clear();
    }
    if (edge < 0) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    KRArray<int> scratch;
    const KRArray<int>& cornerToFace = cache.getOrFillCornerToFace(scratch);
    if (cornerToFace.empty()) {
        return false;
    }
    const KRWalkTables tables(topology, cache, options.followSymmetry);
    const KRStaticArray<const int> uses = cache.e2c.getBloc(edge);
    if (uses.empty()) {
        return false;
    }
    // The side picks which of the edge's first two uses gives the first face. A border edge has
    // one use, so both sides walk the same way.
    int face = cornerToFace[uses[firstSide || uses.size() == 1 ? 0 : 1]];
    ring.push_back(edge);
    int current = edge;
    int steps = 0;
    // A ring meets each side of each edge at most once before it closes, so
    // a longer one is cycling on damaged faces.
    const long long stepLimit = std::min<long long>(kMaxWalkEdges, 2LL * cache.numEdges + 1);
    const bool quadsOnly = (options.flags & 1) != 0;
    while (true) {
        int u = -1;
        if (quadsOnly) {
            getOppositeEdgeInFace_QuadOnly(u, current, face, topology);
        } else {
            getOppositeEdgeInFace(u, current, face, topology);
        }
        if (u < 0) {
            return true;
        }
        // Neither a stop edge nor a hidden one joins the ring, and both are reported in stopEdge;
        // getEdgeLoop does not report hidden edges.
        if ((options.stopEdges != nullptr && krBitOrFalse(*options.stopEdges, u)) || tables.isHidden(u)) {
            options.stopEdge = u;
            return true;
        }
        // Meeting the start edge sets steps above any possible limit, so the check further down
        // ends the walk after the edge has been appended.
        steps = u == edge ? kMaxWalkEdges + 1 : steps + 1;
        ring.push_back(u);
        current = u;
        // Unlike in getEdgeLoop, the symmetry edge is appended before the walk stops at it.
        if (tables.isOwnMirror(u)) {
            options.stopEdge = u;
            return true;
        }
        const KRStaticArray<const int> across = cache.e2c.getBloc(u);
        // With one use there is no face beyond, and with three or more the next face is ambiguous.
        // The edge itself is already part of the ring.
        if (across.size() != 2) {
            return true;
        }
        const int first = cornerToFace[across[0]];
        const int second = cornerToFace[across[1]];
        // Steps to whichever of the two faces is not the current one. If neither is, the tables
        // disagree and -1 ends the walk.
        const int next = face == first ? second : face == second ? first : -1;
        if (next < 0 || steps >= stepLimit) {
            return true;
        }
        face = next;
    }
}

bool KRSubSelAlgo::getEdgeRing(KRBoolArray& edgeFlags, int edge, bool firstSide, const KRMeshTopology& topology,
                               EdgeRingOptions& options) {
    KRArray<int> ring;
    if (!getEdgeRing(ring, edge, firstSide, topology, options)) {
        return false;
    }
    // The flags must be set before the hand-over, since the swap takes the ring's content away.
    setGrowing(edgeFlags, ring);
    handOver(options.ringOut[firstSide ? 0 : 1], ring);
    return true;
}

bool KRSubSelAlgo::getEdgeRing(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& edges,
                               const KRMeshTopology& topology, EdgeRingOptions& options) {
    // Failures of single edges are ignored. The slots in ringOut are reused for every edge, so
    // after several edges only edgeFlags holds the combined result.
    for (const int e : edges.getIndexArray()) {
        getEdgeRing(edgeFlags, e, true, topology, options);
        getEdgeRing(edgeFlags, e, false, topology, options);
    }
    return true;
}
