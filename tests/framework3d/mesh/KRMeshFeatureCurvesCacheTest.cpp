/*
 * Checks the cache that marks a mesh's feature edges and answers which feature curve a vertex,
 * edge or point belongs to or lies near. A test makes a small mesh, gives it polygroups, hard
 * edges or symmetry where needed, builds the cache through the mesh, and compares flags, edge sets
 * and vertex lists. Edges are named by vertex pairs, because their indices come from the topology
 * cache. Where a test switches sources off, it does so before the first build, since
 * builtWithFlags records what the cache was built from.
 */
#include "KRFakeSceneHooks.h"
#include "KRMeshItemSetsTestSupport.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KRMeshItemSetsTestSupport;

namespace {

// The 3D framework's snapping settings as the scene layer would answer them.
class KRFakeSnapSettings : public KRFakeSceneHooks {
public:
    // Answers with the field as it stands when asked, so a test may change it up to the build it
    // checks. No test hands the object to a mesh; it is a plain local that has to stay in scope
    // while caches are built or checked.
    FeatureCurveSources getFeatureCurveSources() const override { return sources; }
    FeatureCurveSources sources;
};

// Takes one group per face, in face order. Taking the list by value gives the swap a named array
// to work on, so callers can pass a braced list.
void setPolygroups(KRMesh& mesh, KRArray<int> groups) { mesh.getMeshMapsForModif().swapPolygroups(groups, false); }

// Two quads side by side, vertex 3 * row + column on a 2 x 3 lattice: every
// edge but the middle rung 1-4 lies on the border.
std::unique_ptr<KRMesh> makeStrip() {
    auto mesh = std::make_unique<KRMesh>();
    // Face f takes its vertices from start f up to start f + 1: {0, 4, 8} gives face 0 the
    // vertices 0, 1, 4, 3 and face 1 the vertices 1, 2, 5, 4. Both faces hold 1 and 4, which makes
    // that edge an inner one.
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(2, 1, 0)},
        {0, 4, 8}, {0, 1, 4, 3, 1, 2, 5, 4}, kKRQuadMeshType);
    return mesh;
}

// The curve is the first half walked away from v, reversed, then v, then the second half; position
// receives the index of v in it.
KRArray<int> curveFromVertex(const KRMesh& mesh, int v, int* position = nullptr) {
    KRArray<int> out;
    mesh.getFeatureCurvesCache(true)->extractFeatureCurveFromVertex(out, v, position);
    return out;
}

// split receives the index where the half of the edge's first end begins, so the edge itself lies
// between entries split - 1 and split.
KRArray<int> curveFromEdge(const KRMesh& mesh, int e, int* split = nullptr) {
    KRArray<int> out;
    mesh.getFeatureCurvesCache(true)->extractFeatureCurveFromEdge(out, e, split);
    return out;
}

}  // namespace

TEST(KRMeshFeatureCurvesCacheTest, NewCacheIsEmptyAndRegistered) {
    KRMeshFeatureCurvesCache cache;
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(0, cache.builtWithFlags);
    EXPECT_TRUE(cache.nearestFeatureVertex.empty());
    // Equality with the bare object size means that an unbuilt cache holds no dynamic memory.
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshFeatureCurvesCache)), cache.getMemoryUsed());
    EXPECT_STREQ("KRMeshFeatureCurvesCache", cache.getClassType()->getName());
    std::unique_ptr<KRTyped> made(KRTyped::createInstanceByName<KRMeshFeatureCurvesCache>("KRMeshFeatureCurvesCache"));
    EXPECT_NE(nullptr, made);
}

TEST(KRMeshFeatureCurvesCacheTest, WithEverySourceOffNothingIsAFeature) {
    KRFakeSnapSettings settings;
    settings.sources = {false, false, false, false};
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // Four different groups turn the inner edges into polygroup boundaries, and the grid has a
    // border as well, so the empty result below comes from the switches and not from a lack of
    // features.
    setPolygroups(*grid, {0, 1, 2, 3});
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    EXPECT_TRUE(cache->isValid());
    EXPECT_EQ(0, cache->builtWithFlags);
    EXPECT_EQ(0, cache->featureEdges.getNumberOfBitSet());
    // The arrays keep one entry for each of the 9 vertices even without features; -1 says that
    // there is none to reach.
    EXPECT_EQ(KRArray<int>(9, -1), cache->nearestFeatureVertex);
    EXPECT_EQ(KRArray<int>(9, -1), cache->nearestBranchVertex);
}

TEST(KRMeshFeatureCurvesCacheTest, SourcesCountOnlyWhenTheMeshHasThem) {
    // Default settings, every source on, but no polygroups, no hard edges and
    // no built symmetry: the border alone.
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    // Comparing the whole value, not one bit, makes the test fail if a source the mesh lacks is
    // recorded too.
    EXPECT_EQ(KRMeshFeatureCurvesCache::kMeshBorderSource, cache->builtWithFlags);
}

TEST(KRMeshFeatureCurvesCacheTest, BorderOfAGrid) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    EXPECT_EQ(edgesOf(*grid, {{0, 1}, {1, 2}, {2, 5}, {5, 8}, {7, 8}, {6, 7}, {3, 6}, {0, 3}}),
              setIndices(cache->featureEdges));
    // Every border vertex is its own feature vertex; the centre is at one
    // edge from four of them and keeps the first that reached it (vertex 1,
    // the first end of the first feature edge that leads to it).
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 1, 5, 6, 7, 8}), cache->nearestFeatureVertex);
    EXPECT_EQ(KRArray<int>(9, -1), cache->nearestBranchVertex) << "corners have two feature edges each";
}

TEST(KRMeshFeatureCurvesCacheTest, ThreeCurvesMeetAtABranchVertex) {
    KRFakeSnapSettings settings;
    settings.sources.meshBorder = false;
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // The two lower faces share group 0, so the edge 1-4 between them is no boundary. The other
    // three inner edges separate different groups and meet at vertex 4.
    setPolygroups(*grid, {0, 0, 1, 2});
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    EXPECT_EQ(KRMeshFeatureCurvesCache::kPolygroupsSource, cache->builtWithFlags);
    EXPECT_EQ(edgesOf(*grid, {{3, 4}, {4, 5}, {4, 7}}), setIndices(cache->featureEdges));
    // Vertices off the curves, such as the corner 0, get an answer too: the branch is found along
    // mesh edges, not just along feature edges.
    EXPECT_EQ(KRArray<int>(9, 4), cache->nearestBranchVertex);
    int position = -1;
    EXPECT_EQ(KRArray<int>({4, 3}), curveFromVertex(*grid, 3, &position)) << "the half-curve ends at the branch";
    EXPECT_EQ(1, position);
    EXPECT_TRUE(curveFromVertex(*grid, 4).size() == 1) << "a branch vertex starts no curve";
}

TEST(KRMeshFeatureCurvesCacheTest, PolygroupBoundariesOfNGonsAndHardEdges) {
    KRFakeSnapSettings settings;
    settings.sources.meshBorder = false;
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    setPolygroups(*mesh, {0, 0, 1});
    EXPECT_EQ(edgesOf(*mesh, {{3, 4}}), setIndices(mesh->getFeatureCurvesCache(true)->featureEdges));

    // One bit per edge, sized and indexed by the topology cache, whose numbering edgeOf also uses.
    KRBoolArray hard(mesh->getTopoCache(true)->numEdges, false);
    hard.setBit(edgeOf(*mesh, 0, 1));
    mesh->getMeshMapsForModif().swapHardEdges(hard, 5);
    // false returns the cache without asking for a build, so it is the explicit check that has to
    // notice the new source and rebuild. The pointer is const, yet the check may change the
    // contents.
    const KRMeshFeatureCurvesCache* cache = mesh->getFeatureCurvesCache(false);
    cache->_checkBuiltWithFlagsAndRebuildIfNeeded();
    EXPECT_EQ(KRMeshFeatureCurvesCache::kPolygroupsSource | KRMeshFeatureCurvesCache::kHardEdgesSource,
              cache->builtWithFlags);
    EXPECT_EQ(edgesOf(*mesh, {{0, 1}, {3, 4}}), setIndices(cache->featureEdges));
}

TEST(KRMeshFeatureCurvesCacheTest, CurvesThroughAnOpenChain) {
    // Without the border: the hard chain 0-1-2 along the grid's bottom.
    KRFakeSnapSettings settings;
    settings.sources.meshBorder = false;
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray hard(12, false);
    hard.setBit(edgeOf(*grid, 0, 1));
    hard.setBit(edgeOf(*grid, 1, 2));
    grid->getMeshMapsForModif().swapHardEdges(hard, 5);

    int position = -1;
    // Vertex 0 has one half, 1 then 2. Reversed and followed by the start it reads 2, 1, 0, which
    // puts vertex 0 at position 2.
    EXPECT_EQ(KRArray<int>({2, 1, 0}), curveFromVertex(*grid, 0, &position)) << "from the end: reversed";
    EXPECT_EQ(2, position);
    EXPECT_EQ(KRArray<int>({0, 1, 2}), curveFromVertex(*grid, 1, &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(KRArray<int>({4}), curveFromVertex(*grid, 4, &position)) << "not a feature vertex: itself alone";
    EXPECT_EQ(0, position);

    KRArray<int> halves[2];
    // The halves leave out the start vertex itself, unlike the joined curve. With 2 excluded,
    // vertex 1 can be left towards 0 alone, and the second half stays empty.
    grid->getFeatureCurvesCache(true)->extract2FeatureCurvesFromVertex(halves, 1, 2);
    EXPECT_EQ(KRArray<int>({0}), halves[0]) << "the excluded vertex is not followed";
    EXPECT_TRUE(halves[1].empty());

    int split = -1;
    // Edge 1-2: the half leaving its second end 2, reversed, then the half
    // leaving its first end 1.
    EXPECT_EQ(KRArray<int>({2, 1, 0}), curveFromEdge(*grid, edgeOf(*grid, 1, 2), &split));
    EXPECT_EQ(1, split);
    // split still holds 1 from the call before, so the 0 expected next shows that it is written
    // even when there is no curve.
    EXPECT_TRUE(curveFromEdge(*grid, edgeOf(*grid, 1, 4), &split).empty());
    EXPECT_EQ(0, split);
}

TEST(KRMeshFeatureCurvesCacheTest, ClosedLoopIsWalkedOnce) {
    // The top face of the cube in a polygroup of its own: the loop 4-5-6-7.
    KRFakeSnapSettings settings;
    auto cube = KRMeshTestFixtures::makeCube();
    setPolygroups(*cube, {0, 1, 0, 0, 0, 0});
    int split = -1;
    // From end 5 the walk goes 5, 6, 7 and stops before the other end 4; reversed, that is 7, 6,
    // 5, and then comes 4 at index 3. No vertex is repeated, unlike in the walk from a vertex
    // below.
    EXPECT_EQ(KRArray<int>({7, 6, 5, 4}), curveFromEdge(*cube, edgeOf(*cube, 4, 5), &split));
    EXPECT_EQ(3, split);
    int position = -1;
    EXPECT_EQ(KRArray<int>({7, 6, 5, 4, 7}), curveFromVertex(*cube, 4, &position)) << "closes on its first vertex";
    EXPECT_EQ(3, position);
}

TEST(KRMeshFeatureCurvesCacheTest, CurvesFollowFeatureEdgesOnly) {
    // Both ends of the rung 1-4 are feature vertices, the rung is not a
    // feature edge: the curve through vertex 1 goes round the border, and the
    // rung carries no curve.
    auto strip = makeStrip();
    // Six border edges give seven entries, since vertex 2 stands at both ends of the closed curve.
    EXPECT_EQ(KRArray<int>({2, 5, 4, 3, 0, 1, 2}), curveFromVertex(*strip, 1));
    EXPECT_TRUE(curveFromEdge(*strip, edgeOf(*strip, 1, 4)).empty());
}

TEST(KRMeshFeatureCurvesCacheTest, NearestPointOnTheFeatureCurves) {
    struct Case {
        const char* what;
        KRVec3f p;
        float maxDistance;
        int edgeA, edgeB;
        KRVec3f point;
    };
    const Case cases[] = {
        {"below the first edge", KRVec3f(0.5f, -0.2f, 0), 1.0f, 0, 1, KRVec3f(0.5f, 0, 0)},
        {"left of the face", KRVec3f(-0.3f, 0.6f, 0), 1.0f, 0, 3, KRVec3f(0, 0.6f, 0)},
        {"nothing near enough", KRVec3f(0.5f, -0.2f, 0), 0.1f, -1, -1, KRVec3f(9, 9, 9)},
    };
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    for (const Case& c : cases) {
        // The outputs start at values no case should produce by chance. With nothing in range the
        // edge becomes -1 while the point keeps its 9s: the first edge is 0.2 away and the limit
        // is 0.1.
        KRVec3f point(9, 9, 9);
        int edge = 7;
        cache->getNearestPointOnFeatureCurves_NGonMesh(point, edge, c.p, 0, c.maxDistance);
        EXPECT_EQ(c.edgeA < 0 ? -1 : edgeOf(*grid, c.edgeA, c.edgeB), edge) << c.what;
        EXPECT_NEAR(c.point.x, point.x, 1e-6f) << c.what;
        EXPECT_NEAR(c.point.y, point.y, 1e-6f) << c.what;
    }
    auto triangles = KRMeshTestFixtures::makeWithUnusedVertex();
    KRVec3f point;
    int edge = -1;
    // The point is 0.5 to the right of edge 1-2, which runs along x = 1, so its foot is (1, 0.5,
    // 0), well inside the limit of 2.
    triangles->getFeatureCurvesCache(true)->getNearestPointOnFeatureCurves_TriMesh(point, edge, KRVec3f(1.5f, 0.5f, 0),
                                                                                   0, 2.0f);
    EXPECT_EQ(edgeOf(*triangles, 1, 2), edge);
    EXPECT_EQ(KRVec3f(1, 0.5f, 0), point);
    triangles->getFeatureCurvesCache(true)->getNearestPointOnFeatureCurves_TriMesh(point, edge, KRVec3f(), 2, 2.0f);
    EXPECT_EQ(-1, edge) << "a face past the mesh finds nothing";
}

TEST(KRMeshFeatureCurvesCacheTest, EveryEditOfTheMeshClearsIt) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshFeatureCurvesCache* cache = grid->getFeatureCurvesCache(true);
    KRArray<int> vertices = {4};
    KRArray<KRVec3f> positions = {KRVec3f(1, 1, 1)};
    // The move holds pointers to the two arrays, so both must outlive the setVertices call.
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    grid->setVertices(move);
    EXPECT_FALSE(cache->isValid()) << "a move makes the path lengths stale";
    EXPECT_TRUE(cache->nearestFeatureVertex.empty());

    // Each further edit needs a valid cache to start from; without this rebuild isValid would
    // still be false from the edit before and prove nothing. The same cache object is refilled, so
    // the pointer taken at the top stays usable.
    grid->getFeatureCurvesCache(true);
    KRArray<int> quads = {0, 1, 4, 3};
    grid->swapQuads(quads);
    EXPECT_FALSE(cache->isValid()) << "a topological edit";

    grid->getFeatureCurvesCache(true);
    grid->clearCaches(false);
    EXPECT_FALSE(cache->isValid()) << "clearCaches";
}

TEST(KRMeshFeatureCurvesCacheTest, CopySwapAndMemory) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshFeatureCurvesCache& built = *grid->getFeatureCurvesCache(true);
    // Lower bound for the two per-vertex arrays, nearest feature and nearest branch vertex, of 9
    // ints each.
    EXPECT_GE(built.getDynMemoryUsed(), 2 * 9 * static_cast<long long>(sizeof(int)));

    // A copy takes the results and their validity but is tied to no mesh, and its build flags go
    // back to 0.
    KRMeshFeatureCurvesCache copied(built);
    EXPECT_TRUE(copied.isValid());
    EXPECT_EQ(nullptr, copied.mesh);
    EXPECT_EQ(0, copied.builtWithFlags);
    EXPECT_EQ(built.nearestFeatureVertex, copied.nearestFeatureVertex);
    EXPECT_EQ(built.featureEdges, copied.featureEdges);

    KRMeshFeatureCurvesCache other;
    // Validity travels with the contents: copied receives the never built state of other.
    other.swap(copied);
    EXPECT_FALSE(copied.isValid());
    EXPECT_EQ(built.nearestFeatureVertex, other.nearestFeatureVertex);

    other.releaseMemory();
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshFeatureCurvesCache)), other.getMemoryUsed());

    KRMesh copy;
    copy.copy(*grid, true);
    EXPECT_TRUE(copy.getFeatureCurvesCache(false)->isValid()) << "a copy with caches takes it along";
    // Taking the dynamic part off leaves the fixed size, which must be the same for both meshes
    // whatever their arrays hold.
    EXPECT_EQ(copy.getMemoryUsed() - copy.getDynMemoryUsed(), grid->getMemoryUsed() - grid->getDynMemoryUsed());
}

TEST(KRMeshFeatureCurvesCacheTest, SymmetryPlaneEdgesOnceTheSymmetryIsBuilt) {
    auto box = KRMeshSymmetryFixtures::makeSubdividedBox();
    EXPECT_EQ(0, box->getFeatureCurvesCache(true)->builtWithFlags & KRMeshFeatureCurvesCache::kSymmetryPlaneSource)
        << "no symmetry built yet";
    // Order matters here: symmetry is enabled first, then its cache is built, and then the feature
    // curves are checked again. The plane edges count as a source once that build has been done.
    box->getSymmetryCache(false)->setSymmetryEnabled(true);
    const KRArray<int>& planeEdges = box->getSymmetryCache(true)->getSymPlaneEdges();
    // Without plane edges the final comparison would hold for two empty lists, so the test stops
    // here.
    ASSERT_FALSE(planeEdges.empty());
    const KRMeshFeatureCurvesCache* cache = box->getFeatureCurvesCache(false);
    cache->_checkBuiltWithFlagsAndRebuildIfNeeded();
    // The border bit is set although the box has no border edge: it tells that the source was
    // used, not that it added edges.
    EXPECT_EQ(KRMeshFeatureCurvesCache::kMeshBorderSource | KRMeshFeatureCurvesCache::kSymmetryPlaneSource,
              cache->builtWithFlags);
    // A sorted copy is needed because setIndices lists the edges in ascending order.
    KRArray<int> expected(planeEdges);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, setIndices(cache->featureEdges)) << "a closed box has no border";
}
