/*
 * Checks a mesh topology in layers, each relying on those before it. The raw face starts and
 * corner indices come first, because the later checks use them as array indices. A cache built
 * afresh is then compared with the faces, and finally serves as the reference for the topology's
 * own cache. Each check stops at its first fault and returns a message naming the element, and
 * validateConnectivity passes on the first failure.
 */
#include "KRMeshConnectivityValidator.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Quads and triangles have a fixed face size, so their starts follow from the corner count; n-gons
// depend on the stored starts, which are checked more strictly.
AssertionResult checkFaceStarts(const KRMeshTopology& topology) {
    const KRArray<int>& starts = topology.getFaceStarts();
    const int m = topology.getNumCorners();
    const int type = topology.getMeshType();
    if (type == kKRQuadMeshType || type == kKRTriMeshType) {
        const int size = type == kKRQuadMeshType ? 4 : 3;
        if (m % size != 0) {
            return AssertionFailure() << m << " corners do not make whole faces of " << size;
        }
        // The starts may be absent here: an empty array or a single entry passes. Once there are
        // more, two quads with 8 corners need the three entries 0, 4 and 8.
        if (starts.size() > 1 && starts.size() != m / size + 1) {
            return AssertionFailure() << "derived face starts hold " << starts.size() << " entries for " << m / size
                                      << " faces";
        }
        for (long long f = 0; f < starts.size(); ++f) {
            if (starts[f] != size * f) {
                return AssertionFailure() << "derived face start " << f << " is " << starts[f];
            }
        }
        return AssertionSuccess();
    }
    if (type != kKRNGonMeshType) {
        return AssertionFailure() << "unknown mesh type " << type;
    }
    // An n-gon mesh without faces still needs the single start 0, which is then both the first
    // entry and the corner count.
    if (starts.empty() || starts[0] != 0 || starts.back() != m) {
        return AssertionFailure() << "face starts must run from 0 to the corner count " << m;
    }
    for (long long f = 0; f + 1 < starts.size(); ++f) {
        // Also catches starts that run backwards, as their difference is negative. With both ends
        // fixed above, every face range then lies inside the corner array.
        if (starts[f + 1] - starts[f] < 3) {
            return AssertionFailure() << "face " << f << " has " << starts[f + 1] - starts[f] << " corners";
        }
    }
    return AssertionSuccess();
}

AssertionResult checkCornerIndices(const KRMeshTopology& topology) {
    const KRArray<int>& corners = topology.getCornerIndices();
    const int n = topology.getNumVertices();
    for (long long c = 0; c < corners.size(); ++c) {
        if (corners[c] < 0 || corners[c] >= n) {
            return AssertionFailure() << "corner " << c << " holds vertex " << corners[c] << " of " << n;
        }
    }
    return AssertionSuccess();
}

AssertionResult checkEdgeList(const KRMeshTopoCache& cache, int n) {
    // The product is taken in 64 bits so that a large edge count cannot overflow int.
    if (cache.edges.size() != 2LL * cache.numEdges) {
        return AssertionFailure() << cache.edges.size() << " edge ends for " << cache.numEdges << " edges";
    }
    for (int e = 0; e < cache.numEdges; ++e) {
        const int a = cache.edges[2 * e];
        const int b = cache.edges[2 * e + 1];
        // The chain 0 <= a < b < n bounds both ends at once and rules out an edge from a vertex to
        // itself.
        if (a < 0 || a >= b || b >= n) {
            return AssertionFailure() << "edge " << e << " is (" << a << ", " << b << ")";
        }
        // Compares with the first end of the previous edge. Equal first ends are allowed and
        // second ends are not ordered, so (0, 4), (0, 1), (2, 3) passes.
        if (e > 0 && a < cache.edges[2 * e - 2]) {
            return AssertionFailure() << "edge " << e << " has a smaller first end than edge " << e - 1;
        }
    }
    return AssertionSuccess();
}

// Each corner's edge runs from its vertex to the next corner's vertex; c2f
// (n-gons) names each corner's face.
AssertionResult checkCornerEdges(const KRMeshTopology& topology, const KRMeshTopoCache& cache) {
    const KRArray<int>& corners = topology.getCornerIndices();
    if (cache.fae.size() != corners.size()) {
        return AssertionFailure() << "fae holds " << cache.fae.size() << " entries for " << corners.size()
                                  << " corners";
    }
    const bool nGons = topology.getMeshType() == kKRNGonMeshType;
    if (nGons && cache.c2f.size() != corners.size()) {
        return AssertionFailure() << "c2f holds " << cache.c2f.size() << " entries";
    }
    for (int f = 0; f < topology.getNumFaces(); ++f) {
        const int begin = topology.getFaceStart(f);
        const int end = topology.getFaceEnd(f);
        for (int c = begin; c < end; ++c) {
            if (nGons && cache.c2f[c] != f) {
                return AssertionFailure() << "c2f of corner " << c << " is " << cache.c2f[c] << ", not " << f;
            }
            const int v = corners[c];
            // The last corner wraps to the first of its face: in a quad with corners 4 to 7,
            // corner 7 runs to corner 4.
            const int w = corners[c + 1 == end ? begin : c + 1];
            const int e = cache.fae[c];
            // A repeated vertex makes a side of no length, which must carry -1 instead of an edge.
            if (v == w) {
                if (e != -1) {
                    return AssertionFailure() << "corner " << c << " joins vertex " << v << " to itself by edge " << e;
                }
                continue;
            }
            // The range tests come first to guard the lookups. Edges are stored smaller end first,
            // so a corner running 5 to 2 and a neighbour's running 2 to 5 both match edge (2, 5).
            if (e < 0 || e >= cache.numEdges || cache.edges[2 * e] != std::min(v, w) ||
                cache.edges[2 * e + 1] != std::max(v, w)) {
                return AssertionFailure() << "corner " << c << " runs " << v << "-" << w << " but its edge is " << e;
            }
        }
    }
    return AssertionSuccess();
}

// Every bloc ascending, and each item answering keyOf(item) == its bloc.
template <typename KeyMatches>
AssertionResult checkBlocs(const char* name, const KRArrayByBlocs<int>& table, long long numBlocs, long long numItems,
                           KeyMatches keyMatches) {
    if (table.getNumBlocs() != numBlocs || table.offsets.empty() || table.offsets[0] != 0) {
        return AssertionFailure() << name << " has " << table.getNumBlocs() << " blocs, not " << numBlocs;
    }
    // The offset after the last bloc is the number of items in use; the item array may be longer
    // than that, but not shorter.
    if (table.offsets[numBlocs] != numItems || table.getNumItems() < numItems) {
        return AssertionFailure() << name << " lists " << table.offsets[numBlocs] << " items, not " << numItems;
    }
    for (long long b = 0; b < numBlocs; ++b) {
        const KRStaticArray<const int> bloc = table.getBloc(b);
        for (long long i = 0; i < bloc.size(); ++i) {
            // Strict order rules out duplicates. With every item matching its bloc and the total
            // equal to the number of incidences, no item can be missing either.
            if ((i > 0 && bloc[i] <= bloc[i - 1]) || !keyMatches(bloc[i], b)) {
                return AssertionFailure() << name << " bloc " << b << " lists " << bloc[i] << " at " << i;
            }
        }
    }
    return AssertionSuccess();
}

AssertionResult checkTables(const KRMeshTopology& topology, const KRMeshTopoCache& cache) {
    const KRArray<int>& corners = topology.getCornerIndices();
    const int n = topology.getNumVertices();
    const long long m = corners.size();
    // Corners marked -1 belong to no edge, so e2c must leave them out while v2c still lists them.
    // A face with vertices 0, 1, 1, 2 adds three corners to e2c and four to v2c.
    const long long usedCorners = std::count_if(cache.fae.begin(), cache.fae.end(), [](int e) { return e >= 0; });
    AssertionResult result = checkBlocs("e2c", cache.e2c, cache.numEdges, usedCorners,
                                        [&](int c, long long e) { return c >= 0 && c < m && cache.fae[c] == e; });
    if (result) {
        result =
            checkBlocs("v2c", cache.v2c, n, m, [&](int c, long long v) { return c >= 0 && c < m && corners[c] == v; });
    }
    if (result) {
        // Each edge has two different ends, as checkEdgeList has shown, so it appears in exactly
        // two blocs.
        result = checkBlocs("v2e", cache.v2e, n, 2LL * cache.numEdges, [&](int e, long long v) {
            return e >= 0 && e < cache.numEdges && (cache.edges[2 * e] == v || cache.edges[2 * e + 1] == v);
        });
    }
    // An edge that no face uses would pass the tests above with an empty bloc. Testing result in
    // the loop condition keeps an earlier failure from being overwritten.
    for (int e = 0; result && e < cache.numEdges; ++e) {
        if (cache.e2c.getBlocSize(e) == 0) {
            result = AssertionFailure() << "edge " << e << " has no corner";
        }
    }
    return result;
}

// Two edges of one vertex pair would meet the same other end in v2e's bloc
// of either end; lastSeen[w] holds the last vertex whose bloc reached w.
AssertionResult checkNoDoubleEdges(const KRMeshTopoCache& cache) {
    // Starts at -1, which is no vertex. The marks need no clearing between vertices, since each
    // vertex compares against its own number; this keeps the check linear.
    KRArray<long long> lastSeen(cache.v2e.getNumBlocs(), -1);
    for (long long v = 0; v < cache.v2e.getNumBlocs(); ++v) {
        for (int e : cache.v2e.getBloc(v)) {
            const int w = cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
            // With edge (1, 4) stored twice, the first visit from vertex 1 sets lastSeen[4] to 1
            // and the second finds it there.
            if (lastSeen[w] == v) {
                return AssertionFailure() << "two edges join vertices " << v << " and " << w;
            }
            lastSeen[w] = v;
        }
    }
    return AssertionSuccess();
}

// Compares the arrays whole, so entries beyond the last bloc count as well.
bool sameTable(const KRArrayByBlocs<int>& a, const KRArrayByBlocs<int>& b) {
    return a.offsets == b.offsets && a.items == b.items;
}

// The owner's sub-results whose bits are set must be those of the fresh
// cache.
AssertionResult checkOwnerSubResults(const KRMeshTopoCache& own, const KRMeshTopoCache& fresh) {
    // Only lists whose bit is set are compared, because the others are not claimed to be current.
    // The fresh cache computes its counterpart just before each comparison.
    if ((own.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) != 0) {
        fresh.updateBorderAndNMFEdges();
        if (own.borderEdges != fresh.borderEdges || own.nmfEdges != fresh.nmfEdges) {
            return AssertionFailure() << "the topology's border or non-manifold edge list is stale";
        }
    }
    if ((own.flags & KRMeshTopoCache::kBorderVerticesFlag) != 0) {
        fresh.updateBorderVertices();
        if (own.borderVertices != fresh.borderVertices) {
            return AssertionFailure() << "the topology's border vertex list is stale";
        }
    }
    if ((own.flags & KRMeshTopoCache::kFreeVerticesFlag) != 0) {
        fresh.updateFreeVertices();
        if (own.freeVertices != fresh.freeVertices) {
            return AssertionFailure() << "the topology's free vertex list is stale";
        }
    }
    return AssertionSuccess();
}

AssertionResult checkOwnerCache(const KRMeshTopology& topology, const KRMeshTopoCache& fresh) {
    const KRMeshTopoCache& own = *topology.getTopoCache(false);
    // An invalid cache makes no claim about the faces, so there is nothing to compare.
    if (!own.isValid()) {
        return AssertionSuccess();
    }
    const bool nGons = topology.getMeshType() == kKRNGonMeshType;
    // The edge numbering must agree, not just the set of edges. An edit that patches a valid cache
    // in place must therefore leave the numbering a full build would give.
    if (own.numEdges != fresh.numEdges || own.edges != fresh.edges || own.fae != fresh.fae ||
        !sameTable(own.e2c, fresh.e2c) || !sameTable(own.v2c, fresh.v2c) || !sameTable(own.v2e, fresh.v2e) ||
        (nGons && own.c2f != fresh.c2f)) {
        return AssertionFailure() << "the topology's valid cache differs from one built afresh from its faces";
    }
    return checkOwnerSubResults(own, fresh);
}

}  // namespace

::testing::AssertionResult validateConnectivity(const KRMeshTopology& topology) {
    AssertionResult result = checkFaceStarts(topology);
    if (result) {
        result = checkCornerIndices(topology);
    }
    // Stops before the build, so that no cache is made from faces or corner indices already known
    // to be malformed.
    if (!result) {
        return result;
    }
    KRMeshTopoCache fresh;
    // The cache's pointer is not const, though this function takes the topology as const.
    fresh.topology = const_cast<KRMeshTopology*>(&topology);
    fresh.build();
    // The order matters: checkCornerEdges looks up edge ends whose count is confirmed here, and
    // checkNoDoubleEdges walks the v2e table that checkTables has confirmed.
    result = checkEdgeList(fresh, topology.getNumVertices());
    if (result) {
        result = checkCornerEdges(topology, fresh);
    }
    if (result) {
        result = checkTables(topology, fresh);
    }
    if (result) {
        result = checkNoDoubleEdges(fresh);
    }
    if (result) {
        result = checkOwnerCache(topology, fresh);
    }
    return result;
}
