/*
 * Derives the adjacency tables of a face storage from its corner-to-vertex array. The tables
 * depend on each other in one order: v2c and, for n-gons, c2f come first, fae numbers the edges
 * from them, edges and e2c follow from fae, and v2e from edges. A member builder that reads other
 * tables first calls their ensure_ methods, which rebuild a table only when its size no longer
 * fits the owner. Border, free-vertex and visible-edge results are filled on request, each under
 * its own flag bit. A member builder that throws resets the whole cache through runOrUndo.
 */
#include "framework3d/mesh/KRMeshTopoCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

KR_TYPED_DEFINE(KRMeshTopoCache, KRMeshTopoCacheBase);

namespace {

// The mask resetTables clears. A flag for a new sub-result has to join it, or its bit would
// survive a reset while its list is emptied.
constexpr int kAllCacheFlags = KR3DShapeCache::kValidFlag | KRMeshTopoCache::kBorderAndNMFEdgesFlag |
                               KRMeshTopoCache::kBorderVerticesFlag | KRMeshTopoCache::kFreeVerticesFlag |
                               KRMeshTopoCache::kVisibleEdgesFlag;

// Runs one build step; when it throws, undo puts back a consistent form
// before the exception goes on, so that no flag bit ever vouches for a
// partial table.
template <typename Step, typename Undo>
void runOrUndo(Step&& step, Undo&& undo) {
    try {
        step();
    } catch (...) {
        undo();
        throw;
    }
}

// Refills the lists of one sub-result. Its bit is set before the fill, as
// the fill may ask for the sub-result again; when the fill throws, the bit is
// cleared and the lists emptied, so that the bit never vouches for a partial
// list.
template <typename Fill>
void refillSubResult(int& flags, int bit, std::initializer_list<KRArray<int>*> lists, Fill&& fill) {
    flags |= bit;
    auto emptyLists = [&] {
        for (KRArray<int>* list : lists) {
            list->clear();
        }
    };
    runOrUndo(
        [&] {
            // The fills append, so leftovers of an earlier call would show up as duplicates.
            emptyLists();
            fill();
        },
        [&] {
            flags &= ~bit;
            emptyLists();
        });
}

bool isIndexBelow(int i, long long count) { return i >= 0 && i < count; }

// Counting sort of numItems items into numBlocs blocs: bloc k lists, in
// ascending item order, valueOf(i) for every item i whose key is k. Items
// whose key is outside [0, numBlocs) belong to no bloc; their slots stay
// unused at the end of the items. Counts are kept two entries up, so that
// after the prefix sums offsets[k + 1] is the start of bloc k, and placing an
// item moves it on to the start of bloc k + 1. On failure the table is left
// in its empty form.
template <typename KeyOf, typename ValueOf>
void fillBlocsByKey(KRArrayByBlocs<int>& table, int numBlocs, long long numItems, KeyOf keyOf, ValueOf valueOf) {
    runOrUndo(
        [&] {
            KRArray<int>& offsets = table.offsets;
            offsets.clear();
            // For keys 1, 0, 1, two blocs and valueOf(i) = i, counting gives offsets 0, 0, 1, 2;
            // the cut leaves 0, 0, 1, where bloc 0 starts at offsets[1] = 0 and bloc 1 at
            // offsets[2] = 1. Placing the items moves these to 0, 1, 3, the final offsets, with
            // items 1, 0, 2.
            offsets.resize(static_cast<long long>(numBlocs) + 2, 0);
            int* counts = offsets.data();
            for (long long i = 0; i < numItems; ++i) {
                const int k = keyOf(i);
                if (isIndexBelow(k, numBlocs)) {
                    ++counts[k + 2];
                }
            }
            // The count of the last bloc is dropped, as no bloc starts after it. One entry is left
            // even for zero blocs, so has_v2c and has_v2e can tell the result from a table never
            // filled.
            offsets.resize(static_cast<long long>(numBlocs) + 1);
            table.items.clear();
            // Room for skipped items too: the has_ tests compare the number of items with the
            // owner's corner count or the size of fae or edges.
            table.items.resize(numItems, 0);
            int* starts = offsets.data();
            for (long long k = 2; k <= numBlocs; ++k) {
                starts[k] += starts[k - 1];
            }
            int* out = table.items.data();
            for (long long i = 0; i < numItems; ++i) {
                // This second call must give the same key as the first pass, since the slots were
                // laid out from those counts.
                const int k = keyOf(i);
                if (isIndexBelow(k, numBlocs)) {
                    out[starts[k + 1]++] = valueOf(i);
                }
            }
        },
        [&] { table.clear(); });
}

// Calls walk(adapter, inFace) with the adapter of the topology's mesh type;
// inFace(c) tells whether corner c lies in a well-formed face, so that next
// and previous corners never leave the corner array. Any type other than
// quads and n-gons is walked as triangles.
template <typename Walk>
void walkFaces(const KRMeshTopology& topology, const KRArray<int>& c2f, Walk&& walk) {
    const int m = topology.getNumCorners();
    switch (topology.getMeshType()) {
        case kKRQuadMeshType: {
            const int wholeFaces = m - m % 4;
            walk(KRQuadMeshTopoAdapter(topology), [wholeFaces](int c) { return c < wholeFaces; });
            return;
        }
        case kKRNGonMeshType: {
            // c2f must already match the topology, one entry per corner; callers run ensure_c2f
            // before.
            const int* faces = c2f.data();
            walk(KRMeshTopoAdapter(topology, c2f), [faces](int c) { return faces[c] >= 0; });
            return;
        }
        default: {
            const int wholeFaces = m - m % 3;
            walk(KRTriMeshTopoAdapter(topology), [wholeFaces](int c) { return c < wholeFaces; });
            return;
        }
    }
}

// The corners of every face f get f; corners outside every face (past the
// last whole face, or in a face whose starts are out of order or out of the
// corner range) get -1.
void fillCornerToFace(KRArray<int>& c2f, const KRMeshTopology& topology) {
    c2f.clear();
    const int m = topology.getNumCorners();
    if (m == 0) {
        return;
    }
    c2f.resize(m, -1);
    int* faces = c2f.data();
    const int type = topology.getMeshType();
    if (type != kKRNGonMeshType) {
        const int size = type == kKRQuadMeshType ? 4 : 3;
        const int wholeFaces = m - m % size;
        for (int c = 0; c < wholeFaces; ++c) {
            faces[c] = c / size;
        }
        return;
    }
    const KRArray<int>& starts = topology.getFaceStarts();
    int previousEnd = 0;
    for (long long f = 0; f + 1 < starts.size(); ++f) {
        const int begin = starts[f];
        const int end = starts[f + 1];
        // A skipped face leaves previousEnd alone, so accepted ranges never overlap. With 6
        // corners and starts 0, 3, 2, 6, face 0 takes corners 0 to 2, face 1 ends before it
        // begins, and face 2 begins at 2, below previousEnd 3; corners 3 to 5 keep -1.
        if (begin < previousEnd || end < begin || end > m) {
            continue;
        }
        std::fill(faces + begin, faces + end, static_cast<int>(f));
        previousEnd = end;
    }
}

// The edge of a vertex pair met while walking the pair's smaller end: slot is
// the other end's entry of the per-vertex array, which holds the last edge
// numbered towards that vertex; an entry below firstOfVertex belongs to an
// earlier smaller end, so the pair is new and takes the next number.
int edgeOfPair(int& slot, int firstOfVertex, int& nextEdge) {
    if (slot < firstOfVertex) {
        slot = nextEdge++;
    }
    return slot;
}

// Numbers the edges by increasing smaller end and fills fae; answers the
// number of edges. Vertices are v2c's blocs; a pair whose other end is not a
// vertex (or equals this end) gets no edge.
template <typename Adapter, typename InFace>
int numberEdges(const Adapter& adapter, InFace inFace, const KRArrayByBlocs<int>& v2c, KRArray<int>& fae,
                int numCorners) {
    const int n = static_cast<int>(v2c.getNumBlocs());
    KRArray<int> lastEdge(n, -1);
    fae.clear();
    fae.resize(numCorners, -1);
    int* edgeOfCorner = fae.data();
    int* last = lastEdge.data();
    const int* offsets = v2c.offsets.data();
    const int* corners = v2c.items.data();
    int nextEdge = 0;
    for (int v = 0; v < n; ++v) {
        // For triangles 0,1,2 and 0,2,3, vertex 0 opens edges 0, 1 and 2 towards vertices 1, 2 and
        // 3. At vertex 1 firstOfVertex is 3, so last[2] = 1 is out of date and the pair (1,2)
        // becomes edge 3. Vertex 2 opens edge 4, and fae ends as 0, 3, 1, 1, 4, 2.
        const int firstOfVertex = nextEdge;
        for (int i = offsets[v]; i < offsets[v + 1]; ++i) {
            const int c = corners[i];
            if (!inFace(c)) {
                continue;
            }
            const int w = adapter.vertex(adapter.next(c));
            // Being above v drops equal and negative ends and leaves each pair to its smaller end,
            // so no corner's entry is written twice.
            if (w > v && w < n) {
                edgeOfCorner[c] = edgeOfPair(last[w], firstOfVertex, nextEdge);
            }
            const int p = adapter.prev(c);
            const int u = adapter.vertex(p);
            if (u > v && u < n) {
                // The pair is run from p to c, so the edge belongs to p's entry; p's own vertex,
                // the larger end, skips it.
                edgeOfCorner[p] = edgeOfPair(last[u], firstOfVertex, nextEdge);
            }
        }
    }
    return nextEdge;
}

// Each edge's two ends, smaller first, taken from the first corner that runs
// it.
template <typename Adapter>
void fillEdgeEnds(const Adapter& adapter, const KRArray<int>& fae, int numEdges, KRArray<int>& edges) {
    edges.clear();
    edges.resize(2LL * numEdges, -1);
    int* ends = edges.data();
    for (long long c = 0; c < fae.size(); ++c) {
        const int e = fae[c];
        // -1 marks ends not yet written. It can't be a real end, as only pairs of valid vertices
        // got an edge. Later corners of the edge would give the same pair.
        if (e < 0 || ends[2 * e] != -1) {
            continue;
        }
        const int a = adapter.vertex(static_cast<int>(c));
        const int b = adapter.vertex(adapter.next(static_cast<int>(c)));
        ends[2 * e] = std::min(a, b);
        ends[2 * e + 1] = std::max(a, b);
    }
}

int cornerAsValue(long long c) { return static_cast<int>(c); }

template <typename T>
void freeArray(KRArray<T>& array) {
    KRArray<T>().swap(array);
}

long long bytesOf(const KRArray<int>& array) { return array.capacity() * static_cast<long long>(sizeof(int)); }

long long bytesOf(const KRArrayByBlocs<int>& table) { return bytesOf(table.offsets) + bytesOf(table.items); }

}  // namespace

KRMeshTopoCache::KRMeshTopoCache() = default;

// topology starts out null, since KRMeshTopoCacheBase is default-constructed and copy does not
// carry it over. Until an owner is set the counts are 0, and copied tables that hold items fail
// the has_ tests.
KRMeshTopoCache::KRMeshTopoCache(const KRMeshTopoCache& other)
    : KRTyped(other), KR3DShapeCache(), KRMeshTopoCacheBase() {
    copy(other);
}

KRMeshTopoCache::~KRMeshTopoCache() = default;

// ---- Owner counts and built tests ----

int KRMeshTopoCache::ownerVertexCount() const {
    return topology != nullptr ? std::max(0, topology->getNumVertices()) : 0;
}

int KRMeshTopoCache::ownerCornerCount() const { return topology != nullptr ? topology->getNumCorners() : 0; }

bool KRMeshTopoCache::isNGonOwner() const { return topology != nullptr && topology->getMeshType() == kKRNGonMeshType; }

// The has_ tests look at sizes only. Corner indices that change while the counts stay the same go
// unnoticed, so build would keep the old v2c, fae and edges unless clearCache ran before it.
bool KRMeshTopoCache::has_v2c() const {
    return !v2c.offsets.empty() && v2c.getNumBlocs() == ownerVertexCount() && v2c.getNumItems() == ownerCornerCount();
}

bool KRMeshTopoCache::has_c2f() const { return c2f.size() == ownerCornerCount(); }

bool KRMeshTopoCache::has_fae() const { return fae.size() == ownerCornerCount(); }

// e2c has one item slot per corner, also for corners without an edge, hence the comparison with
// fae rather than with a number of uses.
bool KRMeshTopoCache::has_edges_e2c() const {
    return has_fae() && edges.size() == 2LL * numEdges && !e2c.offsets.empty() && e2c.getNumBlocs() == numEdges &&
           e2c.getNumItems() == fae.size();
}

bool KRMeshTopoCache::has_v2e() const {
    return !v2e.offsets.empty() && v2e.getNumBlocs() == ownerVertexCount() && v2e.getNumItems() == edges.size();
}

void KRMeshTopoCache::ensure_v2c() const {
    if (!has_v2c()) {
        build_v2c();
    }
}

void KRMeshTopoCache::ensure_c2f() const {
    // Quads and triangles get a corner's face by division, so c2f isn't filled for them here.
    if (isNGonOwner() && !has_c2f()) {
        build_c2f();
    }
}

void KRMeshTopoCache::ensure_fae() const {
    if (!has_fae()) {
        build_fae();
    }
}

void KRMeshTopoCache::ensure_edges_e2c() const {
    if (!has_edges_e2c()) {
        build_edges_e2c();
    }
}

// ---- Cache contract ----

void KRMeshTopoCache::build() {
    KRCacheBuildTimer timer(buildTime);
    // Set before the tables exist; if a step throws, resetTables takes the bit back along with
    // everything built so far.
    flags |= kValidFlag;
    runOrUndo(
        [&] {
            ensure_v2c();
            ensure_c2f();
            ensure_fae();
            ensure_edges_e2c();
            // Rebuilt each time without a has_v2e test. As a static function it empties only v2e
            // on failure, so the undo here has to reset the rest.
            build_v2e(v2e, ownerVertexCount(), edges);
        },
        [&] { resetTables(); });
}

// Serves as the undo of the builders, so it must not throw, as that would replace the exception on
// its way out. It may run several times for one failure, once for each nested builder.
void KRMeshTopoCache::resetTables() const {
    mutableFlags() &= ~kAllCacheFlags;
    c2f.clear();
    edges.clear();
    numEdges = 0;
    fae.clear();
    e2c.clear();
    v2c.clear();
    v2e.clear();
    v2v.clear();
    borderEdges.clear();
    nmfEdges.clear();
    borderVertices.clear();
    freeVertices.clear();
    visibleEdgeFlags.resize(0, false);
    numVisibleEdges = 0;
    numQuads = -1;
    numTriangles = -1;
    numNGons = -1;
}

void KRMeshTopoCache::clearCache() { resetTables(); }

// Also clears the cache: a valid bit over freed tables would vouch for
// content that is gone.
void KRMeshTopoCache::releaseMemory() {
    resetTables();
    freeArray(c2f);
    freeArray(edges);
    freeArray(fae);
    KRArrayByBlocs<int>().swap(e2c);
    KRArrayByBlocs<int>().swap(v2c);
    KRArrayByBlocs<int>().swap(v2e);
    freeArray(v2v);
    freeArray(borderEdges);
    freeArray(nmfEdges);
    freeArray(borderVertices);
    freeArray(freeVertices);
    visibleEdgeFlags.releaseMemory();
}

long long KRMeshTopoCache::getDynMemoryUsed() const {
    return bytesOf(c2f) + bytesOf(edges) + bytesOf(fae) + bytesOf(v2v) + bytesOf(borderEdges) + bytesOf(nmfEdges) +
           bytesOf(borderVertices) + bytesOf(freeVertices) + bytesOf(e2c) + bytesOf(v2c) + bytesOf(v2e) +
           visibleEdgeFlags.getDynMemoryUsed();
}

long long KRMeshTopoCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshTopoCache)) + getDynMemoryUsed();
}

void KRMeshTopoCache::logCacheStatus() const {}

void KRMeshTopoCache::copy(const KRMeshTopoCache& other) {
    if (&other == this) {
        return;
    }
    runOrUndo(
        [&] {
            c2f = other.c2f;
            edges = other.edges;
            fae = other.fae;
            e2c = other.e2c;
            v2c = other.v2c;
            v2e = other.v2e;
            v2v = other.v2v;
            borderEdges = other.borderEdges;
            nmfEdges = other.nmfEdges;
            borderVertices = other.borderVertices;
            freeVertices = other.freeVertices;
            visibleEdgeFlags = other.visibleEdgeFlags;
            numEdges = other.numEdges;
            numVisibleEdges = other.numVisibleEdges;
            numQuads = other.numQuads;
            numTriangles = other.numTriangles;
            numNGons = other.numNGons;
            // Last, so that a failed copy never takes the other cache's valid bit.
            copyCacheState(other);
        },
        [&] { resetTables(); });
}

// topology is not exchanged, so the tables fit their new owners only if the owners' faces are
// exchanged as well. A new table must be added here and in copy, resetTables and releaseMemory, or
// it would stay behind beside tables of another mesh.
void KRMeshTopoCache::swap(KRMeshTopoCache& other) {
    c2f.swap(other.c2f);
    edges.swap(other.edges);
    fae.swap(other.fae);
    e2c.swap(other.e2c);
    v2c.swap(other.v2c);
    v2e.swap(other.v2e);
    v2v.swap(other.v2v);
    borderEdges.swap(other.borderEdges);
    nmfEdges.swap(other.nmfEdges);
    borderVertices.swap(other.borderVertices);
    freeVertices.swap(other.freeVertices);
    visibleEdgeFlags.swap(other.visibleEdgeFlags);
    std::swap(numEdges, other.numEdges);
    std::swap(numVisibleEdges, other.numVisibleEdges);
    std::swap(numQuads, other.numQuads);
    std::swap(numTriangles, other.numTriangles);
    std::swap(numNGons, other.numNGons);
    swapCacheState(other);
}

// ---- Builders ----

void KRMeshTopoCache::build_v2c() const {
    runOrUndo(
        [&] {
            // The null pointer is never read, as ownerCornerCount is 0 without a topology.
            const int* corners = topology != nullptr ? topology->getCornerIndices().data() : nullptr;
            fillBlocsByKey(
                v2c, ownerVertexCount(), ownerCornerCount(), [corners](long long c) { return corners[c]; },
                cornerAsValue);
        },
        [&] { resetTables(); });
}

// Fills c2f for every mesh type; the restriction to n-gons sits in ensure_c2f.
// onBuildNGonDatasForQuadOrTriMeshType relies on this.
void KRMeshTopoCache::build_c2f() const {
    runOrUndo(
        [&] {
            if (topology == nullptr) {
                c2f.clear();
                return;
            }
            fillCornerToFace(c2f, *topology);
        },
        [&] { resetTables(); });
}

void KRMeshTopoCache::build_fae() const {
    runOrUndo(
        [&] {
            ensure_v2c();
            ensure_c2f();
            if (topology == nullptr) {
                fae.clear();
                numEdges = 0;
                return;
            }
            walkFaces(*topology, c2f, [&](const auto& adapter, auto inFace) {
                numEdges = numberEdges(adapter, inFace, v2c, fae, topology->getNumCorners());
            });
        },
        [&] { resetTables(); });
}

void KRMeshTopoCache::build_edges_e2c() const {
    runOrUndo(
        [&] {
            ensure_v2c();
            ensure_c2f();
            ensure_fae();
            if (topology != nullptr) {
                // The inFace test isn't needed: a corner outside every face has -1 in fae and is
                // passed over.
                walkFaces(*topology, c2f,
                          [&](const auto& adapter, auto) { fillEdgeEnds(adapter, fae, numEdges, edges); });
            } else {
                edges.clear();
            }
            // Taken after ensure_fae, which may have replaced the array's storage.
            const int* edgeOfCorner = fae.data();
            fillBlocsByKey(
                e2c, numEdges, fae.size(), [edgeOfCorner](long long c) { return edgeOfCorner[c]; }, cornerAsValue);
        },
        [&] { resetTables(); });
}

// Entry i of edges is an end of edge i / 2, so entry 5 is the larger end of edge 2. With edges
// (0,1), (0,2), (0,3), (1,2), (2,3), bloc 2 collects entries 3, 7 and 8, that is edges 1, 3 and 4.
void KRMeshTopoCache::build_v2e(KRArrayByBlocs<int>& v2e, int numVertices, const KRArray<int>& edges) {
    const int* ends = edges.data();
    fillBlocsByKey(
        v2e, std::max(0, numVertices), edges.size(), [ends](long long i) { return ends[i]; },
        [](long long i) { return static_cast<int>(i / 2); });
}

// v2v[i] goes with v2e.items[i] because the blocs lie one after another from item 0 and are walked
// in that order. If vertex 1 has edges (0,1) and (1,2), its slots get 0 and 2.
void KRMeshTopoCache::build_v2v(KRArray<int>& v2v, const KRArrayByBlocs<int>& v2e, const KRArray<int>& edges) {
    v2v.clear();
    v2v.reserve(v2e.getNumItems());
    const long long numVertices = v2e.getNumBlocs();
    for (long long v = 0; v < numVertices; ++v) {
        for (int e : v2e.getBloc(v)) {
            v2v.push_back(edges[2 * e] == v ? edges[2 * e + 1] : edges[2 * e]);
        }
    }
}

// ---- Sub-results ----

void KRMeshTopoCache::updateBorderAndNMFEdges() const {
    refillSubResult(mutableFlags(), kBorderAndNMFEdgesFlag, {&borderEdges, &nmfEdges}, [&] {
        borderEdges.reserve(50);
        nmfEdges.reserve(50);
        ensure_edges_e2c();
        for (int e = 0; e < numEdges; ++e) {
            // An edge used by exactly two corners goes into neither list. In triangles 0,1,2 and
            // 0,2,3 the shared edge 1 has corners 2 and 3; edges 0, 2, 3 and 4 have one corner
            // each and become border edges.
            const long long uses = e2c.getBlocSize(e);
            if (uses > 2) {
                nmfEdges.push_back(e);
            } else if (uses < 2) {
                borderEdges.push_back(e);
            }
        }
    });
}

void KRMeshTopoCache::updateBorderVertices() const {
    refillSubResult(mutableFlags(), kBorderVerticesFlag, {&borderVertices}, [&] {
        ensure_v2c();
        const long long numVertices = v2c.getNumBlocs();
        // A border vertex is usually an end of two border edges; the marks keep it from being
        // listed twice.
        KRBoolArray marked(static_cast<int>(numVertices), false);
        if ((flags & kBorderAndNMFEdgesFlag) == 0) {
            updateBorderAndNMFEdges();
        }
        borderVertices.reserve(borderEdges.size() + 3);
        for (int e : borderEdges) {
            for (int v : {edges[2 * e], edges[2 * e + 1]}) {
                if (isIndexBelow(v, numVertices) && !marked.getBit(v)) {
                    marked.setBit(v);
                    borderVertices.push_back(v);
                }
            }
        }
    });
}

void KRMeshTopoCache::updateFreeVertices() const {
    refillSubResult(mutableFlags(), kFreeVerticesFlag, {&freeVertices}, [&] {
        freeVertices.reserve(20);
        ensure_v2c();
        const int numVertices = static_cast<int>(v2c.getNumBlocs());
        for (int v = 0; v < numVertices; ++v) {
            // v2c also lists corners outside every face, so a vertex used only by such a corner
            // isn't free.
            if (v2c.getBlocSize(v) == 0) {
                freeVertices.push_back(v);
            }
        }
    });
}

void KRMeshTopoCache::updateVisibleEdges() const {
    mutableFlags() |= kVisibleEdgesFlag;
    runOrUndo(
        [&] {
            visibleEdgeFlags.resize(0, false);
            numVisibleEdges = 0;
            const KRMesh* mesh = topology != nullptr ? topology->getMesh3D() : nullptr;
            const KRBoolArray* visibility = mesh != nullptr ? mesh->getVisibilityMap() : nullptr;
            // The bit stays set over empty flags and a count of 0, so a reader has to check the
            // size of visibleEdgeFlags before asking for an edge.
            if (visibility == nullptr || visibility->empty()) {
                return;
            }
            ensure_fae();
            visibleEdgeFlags.assign(numEdges, false);
            const long long numFaces = topology->getNumFaces();
            for (long long f = visibility->findFirst(true, 0); f >= 0 && f < numFaces;
                 f = visibility->findFirst(true, f + 1)) {
                int begin = 0;
                int end = 0;
                getFaceCorners(static_cast<int>(f), begin, end);
                for (int c = begin; c < end; ++c) {
                    const int e = fae[c];
                    // One visible face is enough, and an edge shared by two visible faces is
                    // counted once.
                    if (e >= 0 && !visibleEdgeFlags.getBit(e)) {
                        visibleEdgeFlags.setBit(e);
                        ++numVisibleEdges;
                    }
                }
            }
        },
        [&] { onVisibilityMapChanged(); });
}

// Writes one bit per vertex into the caller's array. Of the cache only the tables and the border
// edge lists are filled; borderVertices and its flag bit stay as they are.
void KRMeshTopoCache::buildBorderVerticesFlags(KRBoolArray& borderFlags) const {
    ensure_v2c();
    if ((flags & kBorderAndNMFEdgesFlag) == 0) {
        updateBorderAndNMFEdges();
    }
    const long long numVertices = v2c.getNumBlocs();
    borderFlags.assign(numVertices, false);
    for (int e : borderEdges) {
        for (int v : {edges[2 * e], edges[2 * e + 1]}) {
            if (isIndexBelow(v, numVertices)) {
                borderFlags.setBit(v);
            }
        }
    }
}

void KRMeshTopoCache::isBorderEdge_prepareForCalls() const { ensure_edges_e2c(); }

void KRMeshTopoCache::isBorderVertex_prepareForCalls() const {
    ensure_edges_e2c();
    if (!has_v2e()) {
        runOrUndo([&] { build_v2e(v2e, static_cast<int>(v2c.getNumBlocs()), edges); }, [&] { resetTables(); });
    }
}

void KRMeshTopoCache::getFaceStats(int& triangles, int& quads, int& nGons) const {
    if (numTriangles < 0) {
        int countedTriangles = 0;
        int countedQuads = 0;
        int countedNGons = 0;
        const int m = ownerCornerCount();
        // Without an owner the n-gon type leads past all branches, leaving three zeros.
        const int type = topology != nullptr ? topology->getMeshType() : kKRNGonMeshType;
        if (type == kKRQuadMeshType) {
            countedQuads = m / 4;
        } else if (type != kKRNGonMeshType) {
            countedTriangles = m / 3;
        } else if (topology != nullptr) {
            const KRArray<int>& starts = topology->getFaceStarts();
            for (long long f = 0; f + 1 < starts.size(); ++f) {
                const int sides = starts[f + 1] - starts[f];
                countedTriangles += sides == 3;
                countedQuads += sides == 4;
                // Starts 0, 3, 7, 12 give sides 3, 4 and 5, one face of each kind. An empty face
                // counts here as well.
                countedNGons += sides != 3 && sides != 4;
            }
        }
        numQuads = countedQuads;
        numNGons = countedNGons;
        numTriangles = countedTriangles;
    }
    triangles = numTriangles;
    quads = numQuads;
    nGons = numNGons;
}

// ---- Owner hooks ----

void KRMeshTopoCache::onVisibilityMapChanged() const {
    mutableFlags() &= ~kVisibleEdgesFlag;
    visibleEdgeFlags.resize(0, false);
    numVisibleEdges = 0;
}

// getCornerFace divides for these mesh types and never reads c2f.
void KRMeshTopoCache::onReleaseNGonDatasForQuadOrTriMeshType() { freeArray(c2f); }

void KRMeshTopoCache::onBuildNGonDatasForQuadOrTriMeshType() {
    if (isValid() && c2f.empty()) {
        // Calls the builder directly, as ensure_c2f does nothing for quads and triangles.
        build_c2f();
    }
}

// ---- Face helpers shared with the lookups ----

void KRMeshTopoCache::getFaceCorners(int f, int& begin, int& end) const {
    begin = 0;
    end = 0;
    if (topology == nullptr || f < 0 || f >= topology->getNumFaces()) {
        return;
    }
    const int m = topology->getNumCorners();
    // With 8 corners a face from 4 to 9 becomes [4, 8). Using begin as the lower bound for end
    // gives an out-of-order face an empty range, so callers can index a fae that fits the owner
    // with the result.
    begin = std::clamp(topology->getFaceStart(f), 0, m);
    end = std::clamp(topology->getFaceEnd(f), begin, m);
}
