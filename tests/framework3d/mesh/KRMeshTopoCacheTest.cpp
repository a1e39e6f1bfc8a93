/*
 * Checks the tables that KRMeshTopoCache builds from a topology, from edge numbering to border
 * lists, face counts and visible edges. Small meshes are compared with tables written out by hand,
 * and random ones with referenceTables, a slow second implementation of the same numbering rule.
 * validateConnectivity serves as a further check after builds and edits. Malformed input, the life
 * of the cache through clear, release, copy and swap, and the builders that run without a full
 * build have tests of their own. Sub-results such as border edges are not part of the build: they
 * are requested by an update call and recorded in flags.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "KRMeshTopoCacheTestSupport.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace KRMeshTopoCacheTestSupport;

namespace {

// Building happens only while the cache is invalid, so repeated calls return the same object and a
// reference taken earlier sees later changes.
const KRMeshTopoCache& builtCache(const KRMeshTopology& topology) { return *topology.getTopoCache(true); }

// The numbering rule written the obvious way, with a map: vertices in
// ascending order, each vertex's corners in ascending order, a corner's
// outgoing pair before its incoming pair, a pair numbered by its smaller end.
struct ReferenceTables {
    // Two entries for each edge, the smaller vertex first: edge e joins edges[2 * e] and edges[2 *
    // e + 1].
    std::vector<int> edges;
    // One entry for each corner: the edge from that corner to the next one in its face, or -1 if
    // that pair makes no edge.
    std::vector<int> fae;
    // The corners that run each edge, ascending; the length tells border (1), interior (2) and
    // non-manifold (3 or more) edges apart.
    std::vector<std::vector<int>> e2c;
    std::vector<std::vector<int>> v2c;
    // The edges at each vertex, ascending; an edge is listed under both of its ends.
    std::vector<std::vector<int>> v2e;
};

// Works in three passes: link each corner to its neighbours in the face, number the pairs vertex
// by vertex, then derive e2c and v2e by inverting fae and edges. It expects well-formed face
// starts, since it indexes the corners without a range check.
ReferenceTables referenceTables(const KRMeshTopology& topology) {
    const KRArray<int>& corners = topology.getCornerIndices();
    const int n = topology.getNumVertices();
    const int m = topology.getNumCorners();
    // The -1 stays for corners that belong to no face, and the numbering pass skips them.
    std::vector<int> next(m, -1);
    std::vector<int> prev(m, -1);
    for (int f = 0; f < topology.getNumFaces(); ++f) {
        const int begin = topology.getFaceStart(f);
        const int end = topology.getFaceEnd(f);
        for (int c = begin; c < end; ++c) {
            // The last corner of a face is followed by its first: in a quad with corners 4 to 7,
            // next of 7 is 4 and prev of 4 is 7.
            next[c] = c + 1 == end ? begin : c + 1;
            prev[c] = c == begin ? end - 1 : c - 1;
        }
    }
    ReferenceTables ref;
    ref.fae.assign(m, -1);
    ref.v2c.resize(n);
    ref.v2e.resize(n);
    for (int c = 0; c < m; ++c) {
        // An index outside the vertex range has no bloc, and writing one would run past v2c.
        if (corners[c] >= 0 && corners[c] < n) {
            ref.v2c[corners[c]].push_back(c);
        }
    }
    std::map<std::pair<int, int>, int> numbers;
    auto numberOf = [&](int v, int w) {
        auto found = numbers.find({v, w});
        if (found != numbers.end()) {
            return found->second;
        }
        // The size is read before the new pair goes in, so the numbers run from 0 without gaps and
        // match the position of the pair in ref.edges.
        const int e = static_cast<int>(numbers.size());
        numbers[{v, w}] = e;
        ref.edges.push_back(v);
        ref.edges.push_back(w);
        return e;
    };
    // Each use of a pair is met once from its smaller end, either leaving corner c or arriving
    // from the corner before it. The larger end can therefore skip it, and each entry of fae is
    // written at most once.
    for (int v = 0; v < n; ++v) {
        for (int c : ref.v2c[v]) {
            if (next[c] < 0) {
                continue;
            }
            const int w = corners[next[c]];
            // The strict comparison also drops a vertex paired with itself, and a -1 fails it
            // because v is at least 0.
            if (w > v && w < n) {
                ref.fae[c] = numberOf(v, w);
            }
            const int u = corners[prev[c]];
            if (u > v && u < n) {
                // The incoming pair is run by the corner before c, so its number belongs in that
                // corner's entry.
                ref.fae[prev[c]] = numberOf(v, u);
            }
        }
    }
    ref.e2c.resize(numbers.size());
    // Going through the corners in ascending order leaves each bloc sorted without a separate
    // step.
    for (int c = 0; c < m; ++c) {
        if (ref.fae[c] >= 0) {
            ref.e2c[ref.fae[c]].push_back(c);
        }
    }
    for (int e = 0; e < static_cast<int>(numbers.size()); ++e) {
        ref.v2e[ref.edges[2 * e]].push_back(e);
        ref.v2e[ref.edges[2 * e + 1]].push_back(e);
    }
    return ref;
}

// The sequences are compared element by element, so a build with the right edges in another order
// fails as well.
void expectMatchesReference(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = builtCache(topology);
    const ReferenceTables ref = referenceTables(topology);
    EXPECT_EQ(ref.edges, toVector(cache.edges));
    EXPECT_EQ(static_cast<int>(ref.edges.size() / 2), cache.numEdges);
    EXPECT_EQ(ref.fae, toVector(cache.fae));
    EXPECT_EQ(ref.e2c, blocsOf(cache.e2c));
    EXPECT_EQ(ref.v2c, blocsOf(cache.v2c));
    EXPECT_EQ(ref.v2e, blocsOf(cache.v2e));
}

// Random faces of the given type over few vertices, so that pairs repeat,
// edges become non-manifold and some faces repeat a vertex; with badIndices
// some corners hold -1 or an index past the vertex count.
std::unique_ptr<KRMeshTestTopology> randomTopology(unsigned seed, _KRMeshType type, bool badIndices) {
    // The standard fixes the sequence of mt19937 for each seed, so a failing seed can be repeated
    // on another platform.
    std::mt19937 random(seed);
    // This gives 4 to 15 vertices and, below, 1 to 30 faces; an n-gon has 3 to 6 corners.
    const int n = 4 + static_cast<int>(random() % 12);
    const int faces = 1 + static_cast<int>(random() % 30);
    KRArray<int> starts{0};
    KRArray<int> corners;
    for (int f = 0; f < faces; ++f) {
        const int size = type == kKRQuadMeshType ? 4 : type == kKRTriMeshType ? 3 : 3 + static_cast<int>(random() % 4);
        for (int k = 0; k < size; ++k) {
            int v = static_cast<int>(random() % n);
            // About one corner in seven becomes bad, half of them -1 and the rest n to n + 2.
            // Without badIndices no number is drawn here, so one seed gives different faces for
            // the two settings.
            if (badIndices && random() % 7 == 0) {
                v = random() % 2 == 0 ? -1 : n + static_cast<int>(random() % 3);
            }
            corners.push_back(v);
        }
        // Starts holds one more entry than there are faces, the last being the corner count.
        starts.push_back(static_cast<int>(corners.size()));
    }
    return std::make_unique<KRMeshTestTopology>(n, starts, corners, type);
}

}  // namespace

// ---- Numbering ----

TEST(KRMeshTopoCacheTest, SingleQuadNumbering) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshTopoCache& cache = builtCache(*quad);
    ASSERT_TRUE(cache.isValid());
    EXPECT_EQ(4, cache.numEdges);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 3, 1, 2, 2, 3}), toVector(cache.edges));
    // Vertex 0 numbers its outgoing pair 0-1 as 0 and its incoming pair 0-3 as 1; then come 1-2 as
    // 2 and 2-3 as 3. Read by corner, the edges are 0, 2, 3 and 1.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 1}), toVector(cache.fae));
    EXPECT_EQ((std::vector<std::vector<int>>{{0}, {3}, {1}, {2}}), blocsOf(cache.e2c));
    // This also computes the border edges it depends on, so they need no request of their own.
    cache.updateBorderVertices();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), toVector(cache.borderEdges));
    EXPECT_TRUE(cache.nmfEdges.empty());
    // The order comes from the ends of the border edges at their first appearance: (0,1), (0,3),
    // (1,2), (2,3) gives 0, 1, 3, 2.
    EXPECT_EQ((std::vector<int>{0, 1, 3, 2}), toVector(cache.borderVertices));
    EXPECT_TRUE(validateConnectivity(*quad));
}

TEST(KRMeshTopoCacheTest, TwoTrianglesShareOneEdge) {
    KRMeshTestTopology topology(4, {}, {0, 1, 2, 0, 2, 3}, kKRTriMeshType);
    const KRMeshTopoCache& cache = builtCache(topology);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 2, 0, 3, 1, 2, 2, 3}), toVector(cache.edges));
    EXPECT_EQ((std::vector<int>{0, 3, 1, 1, 4, 2}), toVector(cache.fae));
    // Corner 2 runs the diagonal from 2 to 0 and corner 3 runs it from 0 to 2; both get edge 1.
    EXPECT_EQ((std::vector<int>{2, 3}), blocOf(cache.e2c, 1));
    cache.updateBorderAndNMFEdges();
    EXPECT_TRUE(cache.nmfEdges.empty());
    // Edge 1 is missing because it has two uses, while the other four have one each.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 4}), toVector(cache.borderEdges));
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 3}, {1}, {2, 4}, {5}}), blocsOf(cache.v2c));
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 2}, {0, 3}, {1, 3, 4}, {2, 4}}), blocsOf(cache.v2e));
    EXPECT_TRUE(validateConnectivity(topology));
}

TEST(KRMeshTopoCacheTest, ThreeFacesOnOneEdgeMakeItNonManifold) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const KRMeshTopoCache& cache = builtCache(*fan);
    const int shared = KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, cache.edges, cache.v2e);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(3, cache.e2c.getBlocSize(shared));
    cache.updateBorderAndNMFEdges();
    // The shared edge appears in this list alone: a border edge has exactly one use, and this one
    // has three.
    EXPECT_EQ((std::vector<int>{shared}), toVector(cache.nmfEdges));
    EXPECT_EQ(6, cache.borderEdges.size());
    for (int e : cache.borderEdges) {
        EXPECT_NE(shared, e);
    }
    EXPECT_TRUE(validateConnectivity(*fan));
}

TEST(KRMeshTopoCacheTest, FacesRunningAPairTheSameWayShareItsEdge) {
    // Both triangles run 0 -> 1: the second one is flipped.
    KRMeshTestTopology topology(4, {}, {0, 1, 2, 0, 1, 3}, kKRTriMeshType);
    const KRMeshTopoCache& cache = builtCache(topology);
    // Six corners give five edges, because a pair is one edge whatever the direction in which
    // faces run it.
    EXPECT_EQ(5, cache.numEdges);
    EXPECT_EQ(0, cache.fae[0]);
    EXPECT_EQ(0, cache.fae[3]);
    EXPECT_EQ((std::vector<int>{0, 3}), blocOf(cache.e2c, 0));
    EXPECT_TRUE(validateConnectivity(topology));
}

TEST(KRMeshTopoCacheTest, EqualConsecutiveVerticesMakeNoEdge) {
    KRMeshTestTopology topology(3, {0, 4}, {0, 0, 1, 2});
    const KRMeshTopoCache& cache = builtCache(topology);
    EXPECT_EQ(-1, cache.fae[0]);
    // Four corners but three edges: the pair 0-0 is dropped, and 0-1, 1-2 and 2-0 remain.
    EXPECT_EQ(3, cache.numEdges);
    // Corner 0 meets 0-2 as its incoming pair before corner 1 meets 0-1.
    EXPECT_EQ((std::vector<int>{0, 2, 0, 1, 1, 2}), toVector(cache.edges));
    EXPECT_TRUE(validateConnectivity(topology));
}

TEST(KRMeshTopoCacheTest, UnusedVertexHasEmptyBlocsAndIsFree) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    const KRMeshTopoCache& cache = builtCache(*mesh);
    EXPECT_EQ(0, cache.v2c.getBlocSize(4));
    EXPECT_EQ(0, cache.v2e.getBlocSize(4));
    cache.updateFreeVertices();
    EXPECT_EQ((std::vector<int>{4}), toVector(cache.freeVertices));
    // The flag tells a computed list from one not asked for yet, which an empty list alone could
    // not.
    EXPECT_NE(0, cache.flags & KRMeshTopoCache::kFreeVerticesFlag);
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMeshTopoCacheTest, NumberingFollowsTheRuleOnRandomFaces) {
    for (_KRMeshType type : {kKRNGonMeshType, kKRQuadMeshType, kKRTriMeshType}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "type " << type << " seed " << seed);
            auto topology = randomTopology(seed, type, false);
            expectMatchesReference(*topology);
            EXPECT_TRUE(validateConnectivity(*topology));
        }
    }
}

TEST(KRMeshTopoCacheTest, FixturesPassTheConnectivityCheck) {
    using Maker = std::unique_ptr<KRMesh> (*)();
    for (Maker make :
         {&KRMeshTestFixtures::makeQuad, &KRMeshTestFixtures::makeCube, &KRMeshTestFixtures::makeTriangulatedCube,
          &KRMeshTestFixtures::makeMixedNGons, &KRMeshTestFixtures::makeGridWithBorder,
          &KRMeshTestFixtures::makeNonManifoldFan, &KRMeshTestFixtures::makeWithUnusedVertex}) {
        auto mesh = make();
        // The check has to hold before the first build as well, while the cache is still invalid.
        EXPECT_TRUE(validateConnectivity(*mesh));
        mesh->getTopoCache(true);
        EXPECT_TRUE(validateConnectivity(*mesh));
    }
}

// ---- Bad input ----

TEST(KRMeshTopoCacheTest, CornersOutsideTheVertexRangeGetNoBlocAndNoEdge) {
    for (_KRMeshType type : {kKRNGonMeshType, kKRQuadMeshType, kKRTriMeshType}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "type " << type << " seed " << seed);
            auto topology = randomTopology(seed, type, true);
            // The reference also covers the neighbours of a bad corner: the corner before it loses
            // its edge too, since one end of the pair is unusable.
            expectMatchesReference(*topology);
            const KRMeshTopoCache& cache = builtCache(*topology);
            const KRArray<int>& corners = topology->getCornerIndices();
            for (long long c = 0; c < corners.size(); ++c) {
                if (corners[c] < 0 || corners[c] >= topology->numVertices) {
                    EXPECT_EQ(-1, cache.fae[c]);
                }
            }
        }
    }
}

TEST(KRMeshTopoCacheTest, MalformedFaceStartsBuildWithoutReadingPastTheCorners) {
    struct Case {
        const char* name;
        KRArray<int> starts;
    };
    // Each list of starts goes with the same six corners, so 9 points past the end, and the face
    // from 4 to 2 has a negative length.
    const Case cases[] = {
        {"last start past the corners", {0, 3, 9}},
        {"decreasing starts", {0, 4, 2, 6}},
        {"first start not 0", {2, 6}},
        {"no starts", {}},
        {"faces of one and two corners", {0, 1, 3, 6}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        KRMeshTestTopology topology(4, test.starts, {0, 1, 2, 3, 1, 2}, kKRNGonMeshType);
        const KRMeshTopoCache& cache = builtCache(topology);
        EXPECT_TRUE(cache.isValid());
        // The table is sized by the corners and not by the starts, so each corner has an entry
        // even if no face claims it. What the entries hold is not checked.
        EXPECT_EQ(6, cache.c2f.size());
        EXPECT_EQ(2LL * cache.numEdges, cache.edges.size());
    }
}

TEST(KRMeshTopoCacheTest, PartialTrailingFaceOfARegularTypeGetsNoEdge) {
    KRMeshTestTopology quads(5, {}, {0, 1, 2, 3, 4, 0}, kKRQuadMeshType);
    // Six corners make one quad and leave two over. Corner 4 belongs to no complete face, so its
    // entry is -1 and the edge count stays at 4.
    EXPECT_EQ(4, builtCache(quads).numEdges);
    EXPECT_EQ(-1, builtCache(quads).fae[4]);
    KRMeshTestTopology triangles(4, {}, {0, 1, 2, 3}, kKRTriMeshType);
    EXPECT_EQ(3, builtCache(triangles).numEdges);
    EXPECT_EQ(-1, builtCache(triangles).fae[3]);
}

TEST(KRMeshTopoCacheTest, EmptyOwnerGivesAValidEmptyCache) {
    KRMeshTestTopology topology;
    const KRMeshTopoCache& cache = builtCache(topology);
    EXPECT_TRUE(cache.isValid());
    EXPECT_EQ(0, cache.numEdges);
    EXPECT_TRUE(isEmptyTable(cache.v2c));
    EXPECT_TRUE(isEmptyTable(cache.e2c));
    EXPECT_TRUE(isEmptyTable(cache.v2e));
    KRMeshTopoCache orphan;
    // A cache without an owner builds as if the mesh were empty, rather than failing.
    orphan.build();
    EXPECT_TRUE(orphan.isValid());
    EXPECT_EQ(0, orphan.numEdges);
}

// ---- Contract ----

TEST(KRMeshTopoCacheTest, NewCacheIsInvalidAndCountsItsInitialTables) {
    KRMeshTopoCache cache;
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(0.0f, cache.buildTime);
    expectEmptyForm(cache);
    // An empty bloc table still holds one offset, and the cache has three such tables: v2c, e2c
    // and v2e.
    const long long initialOffsets = 3 * static_cast<long long>(sizeof(int));
    EXPECT_EQ(initialOffsets, cache.getDynMemoryUsed());
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshTopoCache)) + initialOffsets, cache.getMemoryUsed());
}

TEST(KRMeshTopoCacheTest, ClearKeepsStorageAndReleaseFreesIt) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshTopoCache& cache = builtCache(*grid);
    // The sub-results and face counts are requested first, so the memory figure and the clearing
    // below cover them too.
    cache.updateBorderVertices();
    cache.updateFreeVertices();
    int t = 0, q = 0, g = 0;
    cache.getFaceStats(t, q, g);
    const long long built = cache.getDynMemoryUsed();
    // This is the same cache as the one above, reached without const because clearing and
    // releasing change it.
    KRMeshTopoCache* own = grid->getTopoCache(false);
    own->clearCache();
    expectEmptyForm(*own);
    // Equal memory after clearing shows that the arrays lost their content but not their storage,
    // which the next build can reuse.
    EXPECT_EQ(built, own->getDynMemoryUsed());
    grid->getTopoCache(true);
    EXPECT_TRUE(validateConnectivity(*grid));
    own->releaseMemory();
    expectEmptyForm(*own);
    EXPECT_EQ(3 * static_cast<long long>(sizeof(int)), own->getDynMemoryUsed());
    EXPECT_TRUE(builtCache(*grid).isValid());
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMeshTopoCacheTest, CopySwapAndCloneCarryTheTablesButNotTheOwner) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshTopoCache& source = builtCache(*cube);
    source.updateBorderAndNMFEdges();
    KRMeshTopoCache copy;
    copy.copy(source);
    // The copy stays without an owner, so it keeps its tables but does not follow later edits of
    // the cube.
    EXPECT_EQ(nullptr, copy.topology);
    EXPECT_EQ(source.flags, copy.flags);
    EXPECT_EQ(toVector(source.edges), toVector(copy.edges));
    EXPECT_EQ(blocsOf(source.v2e), blocsOf(copy.v2e));

    // The clone comes back as a raw pointer that the caller must delete, hence the unique_ptr
    // around it.
    std::unique_ptr<KRTyped> clone(source.copyClone());
    auto* cloned = dynamic_cast<KRMeshTopoCache*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(nullptr, cloned->topology);
    EXPECT_EQ(toVector(source.fae), toVector(cloned->fae));
    std::unique_ptr<KRTyped> empty(source.emptyClone());
    expectEmptyForm(dynamic_cast<KRMeshTopoCache&>(*empty));

    KRMeshTopoCache other;
    other.topology = cube.get();
    // The tables change places while each cache keeps its own topology pointer; otherwise a cache
    // would end up pointing at a mesh that does not hold it.
    copy.swap(other);
    EXPECT_EQ(nullptr, copy.topology);
    EXPECT_EQ(cube.get(), other.topology);
    expectEmptyForm(copy);
    EXPECT_EQ(12, other.numEdges);
}

TEST(KRMeshTopoCacheTest, EditsOfTheMeshInvalidateTheCache) {
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    ASSERT_EQ(10, builtCache(*mesh).numEdges);
    // Split the pentagon into a triangle and a quad.
    KRArray<int> starts{0, 3, 7, 10, 14};
    KRArray<int> corners{1, 2, 0, 1, 3, 4, 2, 3, 5, 6, 3, 6, 7, 4};
    mesh->swapFaces(starts, corners);
    // The edit itself must drop the valid state; nobody calls the cache in between, and stale
    // tables would index the old corners.
    EXPECT_FALSE(mesh->getTopoCache(false)->isValid());
    EXPECT_TRUE(validateConnectivity(*mesh));
    // The four faces have 14 corners and share three edges, 1-2, 3-4 and the new 3-6, which leaves
    // 11.
    EXPECT_EQ(11, builtCache(*mesh).numEdges);
    EXPECT_TRUE(validateConnectivity(*mesh));
    KRArray<int> triangles{0, 1, 2, 2, 1, 3};
    mesh->swapTriangles(triangles);
    EXPECT_TRUE(validateConnectivity(*mesh));
    // Two triangles have six corners and share the pair 1-2, which leaves five edges.
    EXPECT_EQ(5, builtCache(*mesh).numEdges);
    mesh->clear();
    EXPECT_TRUE(validateConnectivity(*mesh));
    EXPECT_EQ(0, builtCache(*mesh).numEdges);
}

// ---- Builders and preparation calls ----

TEST(KRMeshTopoCacheTest, VertexToEdgeTableOfAnyEdgeList) {
    // A self-loop is listed twice in its vertex's bloc; an end outside the
    // vertex range belongs to no bloc.
    KRArrayByBlocs<int> v2e;
    KRMeshTopoCache::build_v2e(v2e, 3, {0, 2, 1, 1, 2, 0, 5, 1});
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 2}, {1, 1, 3}, {0, 2}}), blocsOf(v2e));
    // Four edges have eight ends, and the count includes the end at vertex 5, although it lies in
    // no bloc and the blocs hold just seven entries.
    EXPECT_EQ(8, v2e.getNumItems());
    KRArray<int> v2v;
    KRMeshTopoCache::build_v2v(v2v, v2e, {0, 2, 1, 1, 2, 0, 5, 1});
    // In step with the blocs of v2e, each entry is the other end of the edge: vertex 1 gets itself
    // twice from its self-loop and then 5.
    EXPECT_EQ((std::vector<int>{2, 2, 1, 1, 5, 0, 0}), toVector(v2v));
}

TEST(KRMeshTopoCacheTest, VertexToVertexArrayFollowsTheVertexToEdgeTable) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshTopoCache& cache = builtCache(*cube);
    KRMeshTopoCache::build_v2v(cache.v2v, cache.v2e, cache.edges);
    ASSERT_EQ(cache.v2e.getNumItems(), cache.v2v.size());
    for (int v = 0; v < 8; ++v) {
        for (long long k = cache.v2e.getBlocStart(v); k < cache.v2e.getBlocStart(v + 1); ++k) {
            const int e = cache.v2e.items[k];
            // The sum of both ends minus v leaves the other end: edge 0-3 seen from vertex 3 gives
            // 0 + 3 - 3 = 0.
            EXPECT_EQ(cache.edges[2 * e] + cache.edges[2 * e + 1] - v, cache.v2v[k]);
        }
    }
}

TEST(KRMeshTopoCacheTest, BuildersAndPreparationCallsLeaveTheCacheInvalid) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshTopoCache& cache = *grid->getTopoCache(false);
    // This prepares just what the border edge query reads: the edges with their corners and the
    // corners of each vertex. The vertex-to-edge table stays empty until the next preparation
    // call.
    cache.isBorderEdge_prepareForCalls();
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(12, cache.numEdges);
    EXPECT_EQ(12, cache.e2c.getNumBlocs());
    EXPECT_EQ(9, cache.v2c.getNumBlocs());
    EXPECT_TRUE(isEmptyTable(cache.v2e));
    cache.isBorderVertex_prepareForCalls();
    EXPECT_EQ(9, cache.v2e.getNumBlocs());
    // The cache stays invalid although the tables are filled, so a later getTopoCache(true) still
    // runs the full build.
    EXPECT_FALSE(cache.isValid());
    int corner = -1;
    // The walks work on the prepared tables without a valid cache. Vertex 4 is the centre of the
    // grid and has no border; vertex 0 is a corner of it.
    EXPECT_EQ(-1, cache.findAdjBorderEdgeCCW(4, corner));
    EXPECT_GE(cache.findAdjBorderEdgeCCW(0, corner), 0);
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMeshTopoCacheTest, BorderVertexFlagsMarkTheEndsOfBorderEdges) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray flags;
    builtCache(*grid).buildBorderVerticesFlags(flags);
    ASSERT_EQ(9, flags.size());
    for (int v = 0; v < 9; ++v) {
        EXPECT_EQ(v != 4, flags.getBit(v)) << v;
    }
    auto cube = KRMeshTestFixtures::makeCube();
    // The array still holds the grid's nine flags, so it must be resized to 8 and its old bits
    // cleared.
    builtCache(*cube).buildBorderVerticesFlags(flags);
    EXPECT_EQ(8, flags.size());
    EXPECT_EQ(0, flags.getNumberOfBitSet());
}

TEST(KRMeshTopoCacheTest, NGonConversionOfAQuadTopologyFillsAndReleasesCornerToFace) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshTopoCache& cache = builtCache(*cube);
    // A quad cache needs no corner-to-face table, since the face of corner c is c / 4; the
    // conversion calls fill it on request.
    EXPECT_TRUE(cache.c2f.empty());
    ASSERT_TRUE(cube->buildNGonDatasForQuadOrTriMeshType(false, true));
    ASSERT_EQ(24, cache.c2f.size());
    for (int c = 0; c < 24; ++c) {
        EXPECT_EQ(c / 4, cache.c2f[c]);
    }
    EXPECT_TRUE(cube->releaseNGonDatasForQuadOrTriMeshType(true, true));
    EXPECT_TRUE(cache.c2f.empty());
    // A capacity of 0 shows that the memory was freed and not just the content cleared.
    EXPECT_EQ(0, cache.c2f.capacity());
    cube->convertToNGonMeshType();
    EXPECT_EQ(kKRNGonMeshType, cube->getMeshType());
    EXPECT_TRUE(validateConnectivity(*cube));
}

// ---- Counts and visibility ----

TEST(KRMeshTopoCacheTest, FaceStatsAreCountedOnceUntilCleared) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    // The counts come from the topology and do not need a built cache.
    const KRMeshTopoCache& cache = *mixed->getTopoCache(false);
    int triangles = 0, quads = 0, nGons = 0;
    cache.getFaceStats(triangles, quads, nGons);
    EXPECT_EQ(1, triangles);
    EXPECT_EQ(1, quads);
    EXPECT_EQ(1, nGons);
    // A wrong value is planted on purpose: reading 7 back proves that the second call returns the
    // stored count instead of counting again.
    cache.numNGons = 7;
    cache.getFaceStats(triangles, quads, nGons);
    EXPECT_EQ(7, nGons);
    mixed->getTopoCache(false)->clearCache();
    cache.getFaceStats(triangles, quads, nGons);
    EXPECT_EQ(1, nGons);

    struct Case {
        std::unique_ptr<KRMesh> mesh;
        int triangles, quads, nGons;
    };
    Case cases[] = {{KRMeshTestFixtures::makeCube(), 0, 6, 0}, {KRMeshTestFixtures::makeTriangulatedCube(), 12, 0, 0}};
    for (Case& test : cases) {
        test.mesh->getTopoCache(false)->getFaceStats(triangles, quads, nGons);
        EXPECT_EQ(test.triangles, triangles);
        EXPECT_EQ(test.quads, quads);
        EXPECT_EQ(test.nGons, nGons);
    }
}

namespace {

// A mesh whose face visibility the test sets directly.
class KRMeshWithVisibility : public KRMesh {
public:
    const KRBoolArray* getVisibilityMap() const override { return &visibility; }
    // The flags are changed directly, so the cache hears of a change only through
    // onVisibilityMapChanged.
    KRBoolArray visibility;
};

}  // namespace

TEST(KRMeshTopoCacheTest, VisibleEdgesAreTheEdgesOfVisibleFaces) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshTopoCache& plain = builtCache(*quad);
    plain.updateVisibleEdges();
    EXPECT_TRUE(plain.visibleEdgeFlags.empty());
    EXPECT_EQ(0, plain.numVisibleEdges);
    // The flag is set although the array is empty, so an empty array is a finished answer for a
    // mesh without a visibility map and is not computed again.
    EXPECT_NE(0, plain.flags & KRMeshTopoCache::kVisibleEdgesFlag);

    KRMeshWithVisibility grid;
    KRMeshTestFixtures::setMesh(
        grid,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(2, 1, 0)},
        {0, 4, 8}, {0, 1, 4, 3, 1, 2, 5, 4}, kKRQuadMeshType);
    grid.visibility.assign(2, false);
    // Face 0 stays hidden and face 1 is shown; they share the edge 1-4.
    grid.visibility.setBit(1);
    const KRMeshTopoCache& cache = builtCache(grid);
    cache.updateVisibleEdges();
    ASSERT_EQ(cache.numEdges, cache.visibleEdgeFlags.size());
    // All four edges of face 1 count, including 1-4, because one visible face is enough.
    EXPECT_EQ(4, cache.numVisibleEdges);
    for (int c = 4; c < 8; ++c) {
        EXPECT_TRUE(cache.visibleEdgeFlags.getBit(cache.fae[c]));
    }
    // Corner 0 runs the edge 0-1, which belongs to the hidden face alone.
    EXPECT_FALSE(cache.visibleEdgeFlags.getBit(cache.fae[0]));
    cache.onVisibilityMapChanged();
    EXPECT_EQ(0, cache.flags & KRMeshTopoCache::kVisibleEdgesFlag);
    EXPECT_TRUE(cache.visibleEdgeFlags.empty());
    // A change of visibility drops this sub-result but leaves the main tables valid, as they do
    // not depend on it.
    EXPECT_TRUE(cache.isValid());
}
