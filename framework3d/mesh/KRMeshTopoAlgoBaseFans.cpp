// Fans: the corners and edges met when turning around a vertex from face to
// face, and the two sides of an edge loop.

#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

// A walk that collects more corners than this gives up (see walkFromCorner).
constexpr long long kMaxFanCorners = 2000;

template <typename Adapter>
void walkFromCorner(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<int>& corners, KRArray<int>& edges,
                    int startCorner, bool& reverse, bool withEndEdges) {
    const int v = adapter.vertex(startCorner);
    corners.clear();
    edges.clear();
    corners.reserve(krBlocSizeOrZero(cache.v2c, v));
    edges.reserve(krBlocSizeOrZero(cache.v2e, v) + 1);
    if (withEndEdges) {
        edges.push_back(cache.fae[reverse ? startCorner : adapter.prev(startCorner)]);
    }
    int c = startCorner;
    int e = -1;
    while (true) {
        corners.push_back(c);
        // Forward crosses the edge leaving v in the current face, reverse the
        // edge arriving at v.
        const int crossing = reverse ? adapter.prev(c) : c;
        e = cache.fae[crossing];
        if (e == -1) {
            return;
        }
        const int other = krOtherUseOfEdge(cache, e, crossing);
        if (other == -1) {
            break;
        }
        // The entered face runs the shared edge the same way as the face left
        // when its use lies at v: the walk then goes on in reverse there.
        reverse = adapter.vertex(other) == v;
        c = reverse ? other : adapter.next(other);
        if (c == startCorner) {
            break;
        }
        if (corners.size() > kMaxFanCorners) {
            const KRStaticArray<const int> all = cache.v2c.getBloc(v);
            corners.insert(corners.end(), all.begin(), all.end());
            edges.clear();
            return;
        }
        edges.push_back(e);
    }
    if (withEndEdges) {
        edges.push_back(e);
    }
}

template <typename Adapter>
bool wholeFan(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<int>& corners, KRArray<int>& edges,
              int vertex, bool reverse, int startCorner) {
    const int cornerCount = krBlocSizeOrZero(cache.v2c, vertex);
    if (cornerCount == 0) {
        corners.clear();
        edges.clear();
        return true;
    }
    if (startCorner == -1) {
        startCorner = cache.v2c.items[cache.v2c.offsets[vertex]];
    }
    // As many edges as corners: every fan may be closed, and one walk may
    // already collect them all.
    if (krBlocSizeOrZero(cache.v2e, vertex) == cornerCount) {
        bool sense = reverse;
        walkFromCorner(adapter, cache, corners, edges, startCorner, sense, true);
        if (corners.size() == cornerCount) {
            return true;
        }
    }
    // Go to one end of the open fan, then collect it from there to the other.
    bool sense = !reverse;
    walkFromCorner(adapter, cache, corners, edges, startCorner, sense, true);
    if (corners.empty()) {
        return false;
    }
    const int end = corners.back();
    sense = !sense;
    walkFromCorner(adapter, cache, corners, edges, end, sense, true);
    return corners.size() == cornerCount;
}

template <typename Adapter>
void allFans(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<KRArray<int>>& cornerFans,
             KRArray<KRArray<int>>& edgeFans, int vertex, bool reverse, int startCorner) {
    cornerFans.clear();
    edgeFans.clear();
    cornerFans.resize(1);
    edgeFans.resize(1);
    if (wholeFan(adapter, cache, cornerFans[0], edgeFans[0], vertex, reverse, startCorner)) {
        return;
    }
    // The vertex's corners are ascending in its block: a corner's place there
    // marks it covered.
    const KRStaticArray<const int> vertexCorners = cache.v2c.getBloc(vertex);
    KRBoolArray covered(static_cast<int>(vertexCorners.size()), false);
    auto cover = [&](const KRArray<int>& fan) {
        for (int c : fan) {
            const int* at = std::lower_bound(vertexCorners.begin(), vertexCorners.end(), c);
            if (at != vertexCorners.end() && *at == c) {
                covered.setBit(at - vertexCorners.begin());
            }
        }
    };
    cover(cornerFans[0]);
    for (long long i = 0; i < vertexCorners.size(); ++i) {
        if (covered.getBit(i)) {
            continue;
        }
        cornerFans.push_new();
        edgeFans.push_new();
        wholeFan(adapter, cache, cornerFans.back(), edgeFans.back(), vertex, reverse, vertexCorners[i]);
        cover(cornerFans.back());
    }
}

template <typename Adapter>
void walkFromEdge(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<int>& corners, KRArray<int>& edges,
                  int vertex, int edge, bool reverse, bool withEndEdges) {
    const int useCount = static_cast<int>(cache.e2c.getBlocSize(edge));
    const int* uses = cache.e2c.items.data() + cache.e2c.offsets[edge];
    int start = -1;
    if (useCount == 1) {
        start = reverse ? uses[0] : adapter.next(uses[0]);
        if (adapter.vertex(start) != vertex) {
            return;
        }
    } else if (useCount == 2 && reverse) {
        if (adapter.vertex(uses[0]) == vertex) {
            start = uses[0];
        } else if (adapter.vertex(uses[1]) == vertex) {
            start = uses[1];
        } else {
            return;
        }
    } else {
        return;
    }
    bool sense = reverse;
    walkFromCorner(adapter, cache, corners, edges, start, sense, withEndEdges);
}

// The uses of edge e as (side, other side): its only use and -1 for a border
// edge, its two uses for an interior edge, -1 twice otherwise.
void edgeSides(const KRMeshTopoCache& cache, int e, int& t, int& u) {
    const long long count = cache.e2c.getBlocSize(e);
    const int* uses = cache.e2c.items.data() + cache.e2c.offsets[e];
    t = count == 1 || count == 2 ? uses[0] : -1;
    u = count == 2 ? uses[1] : -1;
}

template <typename Adapter>
bool loopSides(const Adapter& adapter, const KRMeshTopoCache& cache, KRArray<int>& side, KRArray<int>& otherSide,
               const KRStaticArray<const int>& loopEdges, const KRStaticArray<const int>& loopVertices) {
    int t = -1;
    int u = -1;
    edgeSides(cache, loopEdges[0], t, u);
    side.push_back(t);
    otherSide.push_back(u);
    for (long long i = 1; i < loopEdges.size(); ++i) {
        const int l = loopVertices[i];
        edgeSides(cache, loopEdges[i], t, u);
        int a = side.back();
        // Only the first loop edge may lie on a border.
        if (a == -1 || u == -1) {
            return false;
        }
        // Turn around l on the side of a until a use of the next loop edge is
        // met; a turn never needs more steps than l has corners.
        const int maxSteps = krBlocSizeOrZero(cache.v2c, l);
        int stepped = adapter.vertex(a) == l ? adapter.prev(a) : adapter.next(a);
        for (int steps = 0; stepped != t && stepped != u; ++steps) {
            const int e = cache.fae[stepped];
            a = e == -1 || steps >= maxSteps ? -1 : krOtherUseOfEdge(cache, e, stepped);
            if (a == -1) {
                return false;
            }
            stepped = adapter.vertex(a) == l ? adapter.prev(a) : adapter.next(a);
        }
        side.push_back(stepped);
        otherSide.push_back(stepped == u ? t : u);
    }
    return true;
}

}  // namespace

void KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromCorner(KRArray<int>& corners, KRArray<int>& edges,
                                                                         const KRMeshTopology& topology,
                                                                         int startCorner, bool& reverse,
                                                                         bool withEndEdges) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        walkFromCorner(adapter, cache, corners, edges, startCorner, reverse, withEndEdges);
    });
}

bool KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(KRArray<int>& corners, KRArray<int>& edges,
                                                               const KRMeshTopology& topology, int vertex, bool reverse,
                                                               int startCorner) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    bool single = false;
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        single = wholeFan(adapter, cache, corners, edges, vertex, reverse, startCorner);
    });
    return single;
}

void KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(KRArray<KRArray<int>>& cornerFans,
                                                               KRArray<KRArray<int>>& edgeFans,
                                                               const KRMeshTopology& topology, int vertex, bool reverse,
                                                               int startCorner) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        allFans(adapter, cache, cornerFans, edgeFans, vertex, reverse, startCorner);
    });
}

void KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(KRArray<int>& corners, KRArray<int>& edges,
                                                                       const KRMeshTopology& topology, int vertex,
                                                                       int edge, bool reverse, bool withEndEdges) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        walkFromEdge(adapter, cache, corners, edges, vertex, edge, reverse, withEndEdges);
    });
}

bool KRMeshTopoAlgoBase::find2HalfEdgeListFromLoop(KRArray<int>& sideCorners, KRArray<int>& otherSideCorners,
                                                   const KRMeshTopology& topology,
                                                   const KRStaticArray<const int>& loopEdges,
                                                   const KRStaticArray<const int>& loopVertices) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    sideCorners.clear();
    otherSideCorners.clear();
    sideCorners.reserve(loopEdges.size());
    otherSideCorners.reserve(loopEdges.size());
    if (loopEdges.empty()) {
        return true;
    }
    bool followed = false;
    const bool dispatched = krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        followed = loopSides(adapter, cache, sideCorners, otherSideCorners, loopEdges, loopVertices);
    });
    return dispatched && followed;
}
