/*
 * Checks the mirror data kept for a mesh: the symmetry plane, the vertex, edge and face maps, the
 * side an element lies on, and the settings that steer detection. Calling getSymmetryCache(false)
 * gives access to the cache without building it, while true builds it unless it is already valid.
 * Many tests skip detection and install a vertex map by hand, from which edge and triangle mirrors
 * are then derived on demand. A map entry holds the index of the mirror, the element's own index
 * when it lies on the plane, or -1 when it has no mirror. Installing a map exchanges it with the
 * caller's array, so that array must not be reused as if unchanged.
 */
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include "KRSelectionTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace KRMeshSymmetryFixtures;

using KRSelectionTestHelpers::edgeOf;
using KRSelectionTestHelpers::item;

namespace {

// The 2 x 3 grid's vertex mirror map about x = 0 with the vertices of x > 0
// up, handed over as a user definition.
void giveGridMirror(KRMeshSymmetryCache& cache, const KRMesh& grid) {
    // The grid has 5 columns and 4 rows, 20 vertices in all. The loops below reach each of them,
    // so the -1 fill is fully overwritten and the full vertex count can be given to the cache.
    KRArray<int> map(grid.getNumVertices(), -1);
    KRBoolArray up(grid.getNumVertices(), false);
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Column c pairs with column 4 - c: 0 with 4, 1 with 3, and column 2, which lies on
            // the plane, with itself. Applying the map twice gives the start again, which the
            // integrity check requires.
            map[gridVertex(2, c, r)] = gridVertex(2, 4 - c, r);
            // Column 2 gets no bit because its vertices are on the plane; their map entries
            // already say so.
            if (c > 2) {
                up.setBit(gridVertex(2, c, r));
            }
        }
    }
    cache.setUserSymPointsDef(map, up, grid.getNumVertices());
}

}  // namespace

TEST(KRMeshSymmetryCache, NewCacheHasDefaultSettingsAndNoResult) {
    KRMeshSymmetryCache cache;
    EXPECT_FALSE(cache.isValid());
    EXPECT_FALSE(cache.isSymmetryEnabled());
    EXPECT_TRUE(cache.getInputTopologicalFlag());
    EXPECT_EQ(cache.getInputSymmetryPlaneAxis(), -1);
    EXPECT_EQ(cache.getInputSymmetryPlaneAxisVec(), KRVec3f::s_zero);
    EXPECT_TRUE(cache.getInputSymmetryPlane_CenterToBBox());
    EXPECT_EQ(cache.getUserMode(), KRMeshSymmetryCache::kAutomaticMode);
    EXPECT_EQ(cache.getTolerance(), 0.0f);
    EXPECT_FALSE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), -1);
    // The counts start at -1, not 0, so that "not computed" differs from "computed and none
    // found". The ratios below use -1 in the same way.
    EXPECT_EQ(cache.getNumSymVertices(), -1);
    EXPECT_EQ(cache.getNumSymFaces(), -1);
    EXPECT_EQ(cache.getSymmetryPlane().m_normal, KRVec3f(0, 0, 1));
    EXPECT_TRUE(cache.getSymMat().equals(KRMatrix4f::s_identity));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cache.getAxisSymRatios()[k], -1.0f);
    }
    // Without a vertex map the lookup answers with an item of undefined type instead of reading an
    // empty array.
    EXPECT_EQ(cache.getSymTopoItem(item(kKRTopoItemVertex, 0)).type, kKRTopoItemUndefined);
}

TEST(KRMeshSymmetryCache, ArbitraryNormalIsStoredNormalised) {
    KRMeshSymmetryCache cache;
    // The vector (3, 0, 4) has length 5, so it is stored as (0.6, 0, 0.8).
    EXPECT_TRUE(cache.setInputSymmetryPlaneAxisVec(KRVec3f(3, 0, 4)));
    EXPECT_NEAR(cache.getInputSymmetryPlaneAxisVec().x, 0.6f, 1e-6f);
    EXPECT_NEAR(cache.getInputSymmetryPlaneAxisVec().z, 0.8f, 1e-6f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // None of these has a usable direction. The second is not zero, but the square of 1e-30
    // underflows to zero in float, so its length cannot be used for the division. Each call
    // reports false and leaves the earlier normal in place.
    for (const KRVec3f& refused : {KRVec3f::s_zero, KRVec3f(1e-30f, 0, 0), KRVec3f(nan, 1, 0), KRVec3f(inf, 0, 0)}) {
        EXPECT_FALSE(cache.setInputSymmetryPlaneAxisVec(refused));
        EXPECT_NEAR(cache.getInputSymmetryPlaneAxisVec().x, 0.6f, 1e-6f) << "the setting is unchanged";
    }
    cache.clearInputSymmetryPlaneAxisVec();
    EXPECT_EQ(cache.getInputSymmetryPlaneAxisVec(), KRVec3f::s_zero);
}

// Each row says which parts of the user's definition outlive clearCache in that mode. All rows
// share one cache, so every pass has to leave it empty for the next.
TEST(KRMeshSymmetryCache, ClearingFollowsTheUserMode) {
    struct Case {
        int mode;
        bool keepsPlane;
        bool keepsVertexMap;
        bool keepsFaceMap;
    };
    const Case cases[] = {
        {KRMeshSymmetryCache::kAutomaticMode, false, false, false},
        {KRMeshSymmetryCache::kKeepPlaneMode, true, false, false},
        {KRMeshSymmetryCache::kGivenVerticesMode, true, true, true},
        {KRMeshSymmetryCache::kDerivedMode, true, true, true},
        {KRMeshSymmetryCache::kMirroredMeshMode, true, false, false},
        {KRMeshSymmetryCache::kHalfMeshMode, true, true, true},
    };
    auto grid = makeSymmetricGrid(2, 3);
    for (const Case& c : cases) {
        KRMeshSymmetryCache& cache = *grid->getSymmetryCache(false);
        cache.setUserMode(c.mode);
        // The second argument picks the axis, 0 giving (1, 0, 0). Reading back both this axis and
        // the center tells whether the plane survived.
        cache.setUserPlaneDef(KRVec3f(0, 1, 0), 0);
        giveGridMirror(cache, *grid);
        // The content of the face map does not matter here; an array of the right size is enough
        // to see whether clearing empties it.
        KRArray<int> faces(grid->getNumFaces(), -1);
        KRBoolArray up;
        cache.setUserSymFacesDef(faces, up, 0);
        // The flag is set by hand so that the check after clearCache shows the call dropping it.
        cache.flags |= KRMeshSymmetryCache::kValidFlag;
        cache.clearCache();
        EXPECT_FALSE(cache.isValid()) << c.mode;
        EXPECT_EQ(cache.getSymmetryPlaneAxis() == KRVec3f(1, 0, 0), c.keepsPlane) << c.mode;
        EXPECT_EQ(cache.getSymmetryPlaneCenter() == KRVec3f(0, 1, 0), c.keepsPlane) << c.mode;
        EXPECT_EQ(cache.getSymVertices().empty(), !c.keepsVertexMap) << c.mode;
        EXPECT_EQ(cache.getNumSymVertices() == grid->getNumVertices(), c.keepsVertexMap) << c.mode;
        EXPECT_EQ(cache.getSymFacesInd_().empty(), !c.keepsFaceMap) << c.mode;
        // Keeping the maps is not the same as keeping the result. In the mode with given vertices
        // the vertex map stays, yet hasSymmetry turns false; only the derived and half mesh modes
        // keep both.
        const bool keepsSymmetry =
            c.mode == KRMeshSymmetryCache::kDerivedMode || c.mode == KRMeshSymmetryCache::kHalfMeshMode;
        EXPECT_EQ(cache.hasSymmetry(), keepsSymmetry) << c.mode;
        EXPECT_EQ(cache.getAxisSymRatios()[0], -1.0f) << c.mode;
        // The mode goes back to automatic before the release, because in some modes releaseMemory
        // leaves the maps alone. In the other order, data from this row could leak into the next.
        cache.setUserMode(KRMeshSymmetryCache::kAutomaticMode);
        cache.releaseMemory();
    }
}

TEST(KRMeshSymmetryCache, ReleasingFreesTheStorageInTheAutomaticModes) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(true);
    ASSERT_TRUE(cache.hasSymmetry());
    // Asking for the plane edges makes the cache hold that list too before its memory is measured.
    cache.getSymPlaneEdges();
    EXPECT_GT(cache.getDynMemoryUsed(), 0);
    cache.clearCache();
    EXPECT_GT(cache.getDynMemoryUsed(), 0) << "clearing keeps the storage";
    cache.releaseMemory();
    EXPECT_EQ(cache.getDynMemoryUsed(), 0);
    EXPECT_EQ(cache.getMemoryUsed(), static_cast<long long>(sizeof(KRMeshSymmetryCache)));

    // The storage was just freed, so the map has to be installed again before the derived mode can
    // show that it keeps it.
    giveGridMirror(cache, *grid);
    cache.setUserMode(KRMeshSymmetryCache::kDerivedMode);
    cache.releaseMemory();
    EXPECT_FALSE(cache.getSymVertices().empty()) << "maps derived from another cache are not released";
}

TEST(KRMeshSymmetryCache, CopySwapAndInputs) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& source = *grid->getSymmetryCache(false);
    // The settings differ from the defaults, which lets the checks below tell copied inputs from
    // freshly constructed ones.
    source.setSymmetryEnabled(true);
    source.setTolerance(0.25f);
    source.setInputSymmetryPlaneAxis(1);
    source.getSymmetryPlane();
    grid->getSymmetryCache(true);
    const KRArray<int> planeEdges = source.getSymPlaneEdges();
    // The column has 4 vertices, joined by 3 edges.
    ASSERT_EQ(planeEdges.size(), 3) << "the column x = 0";

    auto other = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& copy = *other->getSymmetryCache(false);
    // A copy takes over results and settings together, including validity. The mesh pointer is
    // left out because a cache must go on describing the mesh it sits in.
    copy.copy(source);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.mesh, other.get()) << "the mesh pointer stays";
    EXPECT_EQ(copy.getSymPlaneEdges(), planeEdges);
    EXPECT_EQ(copy.getSymVertices(), source.getSymVertices());
    EXPECT_EQ(copy.getTolerance(), 0.25f);

    KRMeshSymmetryCache constructed(source);
    EXPECT_EQ(constructed.mesh, nullptr);
    EXPECT_TRUE(constructed.hasSymmetry());

    KRMeshSymmetryCache inputsOnly;
    // Only the settings are taken here. Results and validity stay behind, so the receiving cache
    // still has to be built.
    inputsOnly.copyInputs(source, false);
    EXPECT_TRUE(inputsOnly.isSymmetryEnabled());
    EXPECT_EQ(inputsOnly.getInputSymmetryPlaneAxis(), 1);
    EXPECT_FALSE(inputsOnly.hasSymmetry());
    EXPECT_FALSE(inputsOnly.isValid());

    KRMeshSymmetryCache empty;
    // Results and validity change sides, which leaves the former copy without symmetry. Each mesh
    // pointer stays where it was, null on this side.
    empty.swap(copy);
    EXPECT_TRUE(empty.hasSymmetry());
    EXPECT_EQ(empty.mesh, nullptr) << "the mesh pointer is not exchanged";
    EXPECT_FALSE(copy.hasSymmetry());
    EXPECT_FALSE(copy.isValid());
}

TEST(KRMeshSymmetryCache, PlaneTypes) {
    EXPECT_EQ(KRMeshSymmetryCache::computePlaneType(KRVec3f(1, 0, 0)), 0);
    EXPECT_EQ(KRMeshSymmetryCache::computePlaneType(KRVec3f(0, 1, 0)), 1);
    EXPECT_EQ(KRMeshSymmetryCache::computePlaneType(KRVec3f(0, 0, 1)), 2);
    // Only the exact positive axes have an index. The opposite direction describes the same plane
    // through a point but swaps the two sides, so it gets -1 like an oblique normal.
    EXPECT_EQ(KRMeshSymmetryCache::computePlaneType(KRVec3f(-1, 0, 0)), -1);
    EXPECT_EQ(KRMeshSymmetryCache::computePlaneType(KRVec3f(0.6f, 0.8f, 0)), -1);
}

TEST(KRMeshSymmetryCache, GivenVertexMaps) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(false);
    KRArray<int> map(grid->getNumVertices(), -1);
    KRBoolArray up;
    // No vertex has a mirror in this map and the count given is -1, so the map is stored without
    // the cache reporting symmetry.
    cache.setUserSymPointsDef(map, up, -1);
    EXPECT_FALSE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymVertices().size(), grid->getNumVertices()) << "the map is installed";
    EXPECT_TRUE(map.empty()) << "the caller gets the previous map back";
    giveGridMirror(cache, *grid);
    EXPECT_TRUE(cache.hasSymmetry());
    EXPECT_FLOAT_EQ(cache.getSymVerticesRatio(), 1.0f);
    // Vertex 0 is at column 0 of the first row, and its mirror is at column 4 of that row. Index
    // 99 is past the 20 vertices, so the next lookup returns an undefined item.
    EXPECT_EQ(cache.getSymTopoItem(item(kKRTopoItemVertex, 0)).index, 4);
    EXPECT_EQ(cache.getSymTopoItem(item(kKRTopoItemVertex, 99)).type, kKRTopoItemUndefined);
    EXPECT_TRUE(cache.checkCacheIntegrity(false));
}

TEST(KRMeshSymmetryCache, EdgeAndFaceMirrorsAreCompletedOnDemand) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(false);
    EXPECT_TRUE(cache.completeEdgesCache()) << "an empty vertex map completes nothing";
    EXPECT_TRUE(cache.getSymEdgesInd_().empty());
    // Unlike the edge map, which stays empty, the face map is filled with -1 for each face when
    // there is no vertex map.
    EXPECT_TRUE(cache.completeFacesCache());
    EXPECT_EQ(cache.getSymFacesInd_(), KRArray<int>(grid->getNumFaces(), -1));

    // In automatic mode this drops the face map just filled, so the getters below start again from
    // the vertex map.
    cache.clearCache();
    giveGridMirror(cache, *grid);
    const KRArray<int>& edges = cache.getSymEdgesInd();
    // Vertices 0 and 1 mirror to 4 and 3, so the edge between them maps to the edge between 3 and
    // 4. The ends may come in either order.
    EXPECT_EQ(edges[edgeOf(*grid, 0, 1)], edgeOf(*grid, 3, 4));
    EXPECT_EQ(edges[edgeOf(*grid, 2, 7)], edgeOf(*grid, 2, 7)) << "an edge on the plane finds itself";
    EXPECT_EQ(cache.getSymFacesInd(), KRArray<int>(grid->getNumFaces(), -1))
        << "quad mirrors come only from topological detection or from outside";
    EXPECT_EQ(cache.getSymPlaneEdges().size(), 3);

    // A cache without a mesh has no edges or faces to go through, so completion reports failure
    // instead of an empty success.
    KRMeshSymmetryCache alone;
    EXPECT_FALSE(alone.completeEdgesCache());
    EXPECT_FALSE(alone.completeFacesCache());
}

TEST(KRMeshSymmetryCache, TriangleMirrorsAndCorners) {
    auto mesh = makeCutTriangles();
    KRMeshSymmetryCache& cache = *mesh->getSymmetryCache(false);
    // Vertices 2 and 3 mirror each other, while 0, 1 and 4 lie on the plane.
    KRArray<int> map = {0, 1, 3, 2, 4};
    KRBoolArray up;
    cache.setUserSymPointsDef(map, up, 5);
    // The face map is found from the vertices: triangle 0 (0, 2, 1) maps to 0, 3, 1, the vertices
    // of triangle 2. Triangles 1 and 3 are their own mirrors.
    EXPECT_EQ(cache.getSymFacesInd(), KRArray<int>({2, 1, 0, 3}));
    EXPECT_EQ(cache.getNumSymFaces(), 4);
    EXPECT_TRUE(cache.isFullTopoSym());
    // Triangle 0 (0, 2, 1) mirrors triangle 2 (1, 3, 0), which runs the other
    // way round: its corners 8, 7, 6 hold the mirrors of 0, 2, 1.
    EXPECT_EQ(cache.getSymCorner(0), 8);
    EXPECT_EQ(cache.getSymCorner(1), 7);
    EXPECT_EQ(cache.getSymCorner(2), 6);
    int c0 = 0;
    int c1 = 0;
    int c2 = 0;
    // The same pairing is read from the other side: the corners 6, 7, 8 of triangle 2 lead back to
    // 2, 1, 0.
    cache.getSymCornersOfTri(c0, c1, c2, 2, mesh->getCornerIndices());
    EXPECT_EQ(c0, 2);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 0);

    // A mirror triangle of the same orientation has no matching corners.
    KRArray<int> identity = {0, 1, 2, 3, 4};
    cache.setUserSymPointsDef(identity, up, 5);
    KRArray<int> selfFaces = {0, 1, 2, 3};
    cache.setUserSymFacesDef(selfFaces, up, 4);
    EXPECT_EQ(cache.getSymCorner(0), -1);
}

TEST(KRMeshSymmetryCache, Sides) {
    auto mesh = makeCutTriangles();
    KRMeshSymmetryCache& cache = *mesh->getSymmetryCache(false);
    // Vertex 3 is left without a mirror, although vertex 2 still points at it. This gives one mesh
    // with vertices on the plane, on the up side and without a counterpart.
    KRArray<int> map = {0, 1, 3, -1, 4};
    KRBoolArray up(5, false);
    up.setBit(2);
    cache.setUserSymPointsDef(map, up, 4);
    // Region codes are 1 for the up side, 0 for the other side, 2 for on or across the plane, and
    // -1 when there is no answer. A vertex that is its own mirror gets 2; otherwise its up bit
    // decides, so vertex 3 gets 0 even without a mirror.
    EXPECT_EQ(cache.getVertexRegion(0), 2);
    EXPECT_EQ(cache.getVertexRegion(2), 1);
    EXPECT_EQ(cache.getVertexRegion(3), 0);
    EXPECT_EQ(cache.getVertexRegion(9), -1);
    EXPECT_TRUE(cache.vertexInUpRegion(2));
    EXPECT_FALSE(cache.vertexInUpRegion(-1));
    EXPECT_EQ(cache.getEdgeRegion(edgeOf(*mesh, 0, 1)), 2) << "both ends on the plane";
    EXPECT_EQ(cache.getEdgeRegion(edgeOf(*mesh, 1, 3)), 0) << "one end on the plane, the other without mirror";
    EXPECT_EQ(cache.getEdgeRegion(edgeOf(*mesh, 1, 2)), 1);
    EXPECT_EQ(cache.getEdgeRegion(edgeOf(*mesh, 2, 3)), -1) << "an end without mirror";
    EXPECT_EQ(cache.getEdgeRegion(99), -1);
    // The vertices off the plane decide for a face. Triangle 0 has vertices 0 and 1 on the plane
    // and vertex 2 up, so it counts as up.
    EXPECT_EQ(cache.getFaceRegion(0), 1);
    EXPECT_EQ(cache.getFaceRegion(1), 2) << "as many vertices on each side";

    // With vertex 3 now mapped back to 2, the edge between them crosses the plane. The same edge
    // gave -1 above, when one of its ends had no mirror.
    KRArray<int> crossing = {0, 1, 3, 2, 4};
    KRBoolArray crossingUp(5, false);
    crossingUp.setBit(2);
    cache.setUserSymPointsDef(crossing, crossingUp, 5);
    EXPECT_EQ(cache.getEdgeRegion(edgeOf(*mesh, 2, 3)), 2) << "an edge whose ends mirror each other";

    KRArray<int> allOnPlane = {0, 1, 2, 3, 4};
    cache.setUserSymPointsDef(allOnPlane, crossingUp, 5);
    EXPECT_EQ(cache.getFaceRegion(0), -1) << "every vertex on the plane";
}

TEST(KRMeshSymmetryCache, PointSides) {
    struct Case {
        KRVec3f p;
        int region;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the center at x = 1 and a tolerance of 0.1, the plane is a band from 0.9 to 1.1. The
    // distances 0.2, 0.05, -0.05 and -0.2 give up, on, on and down. NaN fails both comparisons, so
    // it ends up as on the plane.
    const Case cases[] = {{KRVec3f(1.2f, 0, 0), 1},
                          {KRVec3f(1.05f, 0, 0), 2},
                          {KRVec3f(0.95f, 0, 0), 2},
                          {KRVec3f(0.8f, 0, 0), 0},
                          {KRVec3f(nan, 0, 0), 2}};
    const KRVec3f center(1, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(KRMeshSymmetryCache::computePointRegion(c.p, 0, center, 0.1f), c.region) << c.p.x;
        // The variant that takes a normal must agree with the variant that takes an axis index.
        EXPECT_EQ(KRMeshSymmetryCache::computePointRegion_Vec(c.p, KRVec3f(1, 0, 0), center, 0.1f), c.region);
    }
    KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 5, 0)};
    KRBoolArray flags;
    // This form has no tolerance and knows two sides only: the signed distances are -1, 1 and 0,
    // and 0 falls on the up side.
    KRMeshSymmetryCache::computeRegion(flags, points, 0, center);
    EXPECT_FALSE(flags.getBit(0));
    EXPECT_TRUE(flags.getBit(1));
    EXPECT_TRUE(flags.getBit(2)) << "on the plane counts as up";
    KRArray<int> types;
    // The form with a tolerance keeps points on the plane apart, so the third point becomes 2
    // instead of up.
    KRMeshSymmetryCache::computePointsType(types, points, 0, center, 0.1f);
    EXPECT_EQ(types, KRArray<int>({0, 1, 2}));

    auto grid = makeSymmetricGrid(2, 3);
    const KRMeshSymmetryCache& cache = *grid->getSymmetryCache(true);
    EXPECT_EQ(cache.getPointRegion(KRVec3f(1, 0, 0)), 1);
    EXPECT_EQ(cache.getPointRegion(KRVec3f(-1, 0, 0)), 0);
    EXPECT_TRUE(cache.vertexInUpRegion(KRVec3f(0, 7, 0)));
}

TEST(KRMeshSymmetryCache, IntegrityCheck) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(true);
    // The detected cache has to pass first, so that the failures below can be put down to the
    // installed maps.
    ASSERT_TRUE(cache.checkCacheIntegrity(false));
    ASSERT_TRUE(grid->checkIntegrity(true, false, false, 0));
    struct Case {
        const char* name;
        KRArray<int> map;
    };
    KRArray<int> oneWay(grid->getNumVertices(), -1);
    // Vertex 0 names 4 as its mirror, but 4 still holds -1, which breaks the rule that mirrors
    // point at each other.
    oneWay[0] = 4;
    KRArray<int> beyond(grid->getNumVertices(), -1);
    beyond[0] = 500;
    const Case cases[] = {{"wrong size", {0, 1}}, {"not symmetric", oneWay}, {"beyond the map", beyond}};
    for (const Case& c : cases) {
        // The table is const and installing exchanges the array, so each case works on its own
        // copy.
        KRArray<int> map = c.map;
        KRBoolArray up;
        cache.setUserSymPointsDef(map, up, 0);
        EXPECT_FALSE(cache.checkCacheIntegrity(false)) << c.name;
    }
}

TEST(KRMeshSymmetryCache, SourceEdgesSurviveTopologyEditsAsVertexPairs) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(false);
    const int first = edgeOf(*grid, 2, 7);
    const int second = edgeOf(*grid, 7, 12);
    // Each edge is also stored as a pair of vertex numbers, because an edit supplies a vertex
    // remap that can renumber them. An edge of -1 keeps its place as the pair -1, -1.
    cache.setInputSymSourceEdges(KRArray<int>({first, -1, second}));
    EXPECT_EQ(cache.getInputSymSourceVtxCouples(), KRArray<int>({2, 7, -1, -1, 7, 12}));

    // Vertex 2 removed, every later vertex one lower.
    KRArray<int> toNew(grid->getNumVertices());
    for (int v = 0; v < toNew.size(); ++v) {
        toNew[v] = v < 2 ? v : (v == 2 ? -1 : v - 1);
    }
    KRMeshTopoModifData edit;
    edit.verticesRemap.setToNew(&toNew, grid->getNumVertices() - 1, false);
    cache.flags |= KRMeshSymmetryCache::kValidFlag;
    cache.onApplyMeshTopoModif(edit);
    // Edge numbers mean nothing after the edit, so that list is emptied and the vertex pairs take
    // over.
    EXPECT_TRUE(cache.getInputSymSourceEdges().empty());
    // The pair 2, 7 goes because vertex 2 was removed, and the unset pair goes with it. The pair
    // 7, 12 becomes 6, 11 since both numbers drop by one.
    EXPECT_EQ(cache.getInputSymSourceVtxCouples(), KRArray<int>({6, 11}));
    EXPECT_FALSE(cache.isValid());

    KRMeshTopoModifData unchanged;
    unchanged.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    cache.onApplyMeshTopoModif(unchanged);
    EXPECT_EQ(cache.getInputSymSourceVtxCouples(), KRArray<int>({6, 11})) << "kept numbers keep the pairs";
    // A default edit does not say where the vertices went. Old numbers could then name the wrong
    // vertices, so the pairs are discarded.
    KRMeshTopoModifData unknown;
    cache.onApplyMeshTopoModif(unknown);
    EXPECT_TRUE(cache.getInputSymSourceVtxCouples().empty());

    KRMeshSymmetryCache alone;
    alone.setInputSymSourceEdges(KRArray<int>({1}));
    EXPECT_TRUE(alone.getInputSymSourceEdges().empty()) << "nothing without a mesh";
}

TEST(KRMeshSymmetryCache, ToleranceFromTheBox) {
    auto grid = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *grid->getSymmetryCache(false);
    cache.setToleranceFromBBox(*grid, 0.01f);
    KRBBox3f box;
    box.add(grid->getPositions());
    // The second argument is a fraction of the box diameter, which makes the tolerance follow the
    // size of the mesh.
    EXPECT_FLOAT_EQ(cache.getTolerance(), 0.01f * box.getDiameter());
    KRMesh empty;
    cache.setToleranceFromBBox(empty, 0.01f);
    // An empty mesh gives no useful size, so a tiny lower bound keeps the tolerance above zero.
    EXPECT_GE(cache.getTolerance(), 1e-19f);
}

TEST(KRMeshSymmetryCache, DerivedTriangleCache) {
    auto source = makeCutTriangles();
    // The source has to be built first, since the derived cache takes its result from there and
    // does no detection of its own.
    source->getSymmetryCache(true);
    ASSERT_TRUE(source->getSymmetryCache(false)->hasSymmetry());
    auto triangles = makeCutTriangles();
    KRMeshSymmetryCache& derived = *triangles->getSymmetryCache(false);
    derived.validateTriMeshSymCacheFromMeshSymCache(*source->getSymmetryCache(false));
    EXPECT_TRUE(derived.isValid());
    EXPECT_EQ(derived.getUserMode(), KRMeshSymmetryCache::kDerivedMode);
    EXPECT_EQ(derived.getSymVertices(), source->getSymmetryCache(false)->getSymVertices());
    // Faces are triangles in both meshes here, and the derived face map pairs triangle 0 with 2 as
    // in the test with the hand-made map.
    EXPECT_EQ(derived.getSymFacesInd_(), KRArray<int>({2, 1, 0, 3}));
    EXPECT_TRUE(triangles->getSymmetryCache(true)->hasSymmetry()) << "a valid cache is not rebuilt";

    auto plain = makeAsymmetricPatch();
    plain->getSymmetryCache(true);
    KRMeshSymmetryCache none;
    none.validateTriMeshSymCacheFromMeshSymCache(*plain->getSymmetryCache(false));
    EXPECT_FALSE(none.hasSymmetry());
    // A source without symmetry gives a count of 0: the answer is known to be none, unlike the -1
    // of a new cache.
    EXPECT_EQ(none.getNumSymVertices(), 0);
}

TEST(KRMeshSymmetryCache, HalfMeshMaps) {
    auto half = makeSymmetricGrid(2, 3);
    // The cache of the half mesh is built first because the plane checked below comes from it.
    half->getSymmetryCache(true);
    auto whole = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *whole->getSymmetryCache(false);
    // No vertex has a mirror here, yet the cache reports symmetry and counts every face. In this
    // mode the data handed over is taken as given and not checked against the mesh.
    KRArray<int> vertices(whole->getNumVertices(), -1);
    KRArray<int> planeEdges = {4};
    KRMeshSymmetryCache::SymHalfMeshData data;
    // The structure holds pointers to the caller's arrays, and their contents move into the cache.
    // That is why the plane edge array is empty afterwards.
    data.symVertices = &vertices;
    data.symPlaneEdges = &planeEdges;
    cache.setForSymHalfMesh(data, half.get());
    EXPECT_EQ(cache.getUserMode(), KRMeshSymmetryCache::kHalfMeshMode);
    EXPECT_FALSE(cache.isValid());
    EXPECT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getNumSymFaces(), whole->getNumFaces());
    EXPECT_EQ(cache.getSymmetryPlaneAxis(), KRVec3f(1, 0, 0));
    EXPECT_EQ(cache.getSymPlaneEdges(), KRArray<int>({4}));
    EXPECT_TRUE(planeEdges.empty());
}
