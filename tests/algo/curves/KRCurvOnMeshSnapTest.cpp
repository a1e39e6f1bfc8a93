/*
 * Checks how a point in a mesh face is pulled onto a corner or edge, and where lines, segments and
 * mesh edges meet. The snapping tests start from a 2 x 2 quad grid that SetUp builds afresh, and
 * snapItem changes the item and the position in place, so both are compared afterwards. The
 * crossing tests call the geometry functions directly, and several preset their outputs to odd
 * values so that a result left unwritten, or written when it should not be, shows up.
 */
#include "algo/curves/KRCurvOnMeshSnap.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// The item and position before the snap, the two settings, and the item and position wanted after
// it. The reach is squared: 0.01 here means a distance of 0.1.
struct SnapCase {
    const char* name;
    KRTopoItem item;
    KRVec3f position;
    bool snapToVertices;
    float sqrSnapDist;
    KRTopoItem expectedItem;
    KRVec3f expectedPosition;
};

// Face 0 of a 2 x 2 unit quad grid is the square 0 (0,0), 1 (1,0), 4 (1,1),
// 3 (0,1).
class SnapItemTest : public ::testing::Test {
protected:
    void SetUp() override { grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f); }

    // Fills in the arguments the tests share for the 3D form of snapItem. The adapter, corner
    // indices, positions and cache must come from the same mesh, since the item indices refer to
    // it.
    void snap(KRTopoItem& item, KRVec3f& position, bool toVertices, float sqrSnapDist, const KRMesh& mesh) {
        const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
        snapItem<KRQuadMeshTopoAdapter, KRVec3f>(item, position, KRQuadMeshTopoAdapter(mesh), mesh.getCornerIndices(),
                                                 mesh.getPositions(), cache.edges, cache.fae, toVertices, sqrSnapDist);
    }

    std::unique_ptr<KRMesh> grid;
};

TEST_F(SnapItemTest, TableOfSnaps) {
    const int e03 = edgeOf(*grid, 0, 3);
    const int e01 = edgeOf(*grid, 0, 1);
    // In the third row the squared distances to corners 0 and 1 are 0.17 and 0.37, both under 0.5,
    // and the later corner in face order is taken. In the fourth, the lines of sides 0-1 and 3-0
    // are 0.0004 and 0.0001 away, both under 0.001, and 3-0 is the last side. In the fifth, the
    // line of 0-1 is 0.001 away although its nearer end is 0.5 away, so the reach is measured to
    // the unbounded line and the foot may lie outside the edge.
    const SnapCase cases[] = {
        {"vertex item stays",
         {kKRTopoItemVertex, 4},
         KRVec3f(0.9f, 0.9f, 0),
         true,
         100.0f,
         {kKRTopoItemVertex, 4},
         KRVec3f(0.9f, 0.9f, 0)},
        {"edge item stays",
         {kKRTopoItemEdge, e01},
         KRVec3f(0.5f, 0.1f, 0),
         true,
         100.0f,
         {kKRTopoItemEdge, e01},
         KRVec3f(0.5f, 0.1f, 0)},
        {"later corner wins over the nearer",
         {kKRTopoItemFace, 0},
         KRVec3f(0.4f, 0.1f, 0),
         true,
         0.5f,
         {kKRTopoItemVertex, 1},
         KRVec3f(1, 0, 0)},
        {"no vertex snap: the last edge line within reach",
         {kKRTopoItemFace, 0},
         KRVec3f(0.01f, 0.02f, 0),
         false,
         0.001f,
         {kKRTopoItemEdge, e03},
         KRVec3f(0, 0.02f, 0)},
        {"the line of an edge beyond its end",
         {kKRTopoItemFace, 0},
         KRVec3f(1.5f, 0.001f, 0),
         false,
         1e-4f,
         {kKRTopoItemEdge, e01},
         KRVec3f(1.5f, 0, 0)},
        {"out of reach: stays in the face",
         {kKRTopoItemFace, 0},
         KRVec3f(0.5f, 0.5f, 0),
         true,
         0.01f,
         {kKRTopoItemFace, 0},
         KRVec3f(0.5f, 0.5f, 0)},
    };
    for (const SnapCase& c : cases) {
        KRTopoItem item = c.item;
        KRVec3f position = c.position;
        snap(item, position, c.snapToVertices, c.sqrSnapDist, *grid);
        EXPECT_EQ(item, c.expectedItem) << c.name;
        EXPECT_NEAR(position.distance(c.expectedPosition), 0.0f, 1e-6f) << c.name;
    }
}

TEST_F(SnapItemTest, FootNearBothEndsTakesTheSecondVertex) {
    // A short edge 0-1 with a foot 0.7 from both ends, the point itself 0.9
    // off the edge: out of reach of every vertex and of the other edges'
    // lines, so only the edge qualifies and its foot snaps on.
    KRMesh mesh;
    // Squared, the point is 0.49 + 0.81 = 1.30 from either end and 0.81 from the edge, against a
    // limit of 1. The slanted sides start at the ends and lean outwards, so their lines pass about
    // 1.14 from the point. The foot is 0.49 from both ends, and vertex 1 is expected.
    KRMeshTestFixtures::setMesh(mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1.4f, 0, 0), KRVec3f(79.4f, 62, 0), KRVec3f(-78, 62, 0)},
                                {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    KRTopoItem item{kKRTopoItemFace, 0};
    KRVec3f position(0.7f, 0.9f, 0);
    snap(item, position, true, 1.0f, mesh);
    EXPECT_EQ(item, (KRTopoItem{kKRTopoItemVertex, 1}));
    EXPECT_EQ(position, KRVec3f(1.4f, 0, 0));
}

TEST_F(SnapItemTest, UVPositionsAreLiftedToThePlane) {
    const KRArray<KRVec2f> uvs = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(2, 0), KRVec2f(0, 1), KRVec2f(1, 1),
                                  KRVec2f(2, 1), KRVec2f(0, 2), KRVec2f(1, 2), KRVec2f(2, 2)};
    const KRMeshTopoCache& cache = *grid->getTopoCache(true);
    KRTopoItem item{kKRTopoItemFace, 0};
    KRVec3f position(0.5f, 0.001f, 0);
    // The 2D form reads the same corner and edge indices but takes its coordinates from the uvs,
    // while the position stays 3D with z = 0.
    snapItem<KRQuadMeshTopoAdapter, KRVec2f>(item, position, KRQuadMeshTopoAdapter(*grid), grid->getCornerIndices(),
                                             KRStaticArray<const KRVec2f>(uvs), cache.edges, cache.fae, true, 1e-4f);
    EXPECT_EQ(item, (KRTopoItem{kKRTopoItemEdge, edgeOf(*grid, 0, 1)}));
    EXPECT_EQ(position, KRVec3f(0.5f, 0, 0));
}

TEST_F(SnapItemTest, CrossingOfAdjacentFaces) {
    const KRMeshTopoCache& cache = *grid->getTopoCache(true);
    const KRStaticArray<const KRVec3f> positions = grid->getPositions();
    const int e14 = edgeOf(*grid, 1, 4);
    KRVec3f crossing;
    double t = -1.0;
    // The edge 1-4 is the line x = 1. The segment reaches it halfway, at y = (0.5 + 0.25) / 2 =
    // 0.375, which is also the parameter counted from vertex 1.
    ASSERT_TRUE(getEdgeIntersectForAdjFaces(crossing, t, e14, KRVec3f(0.5f, 0.5f, 0), KRVec3f(1.5f, 0.25f, 0),
                                            cache.edges, positions));
    EXPECT_NEAR(t, 0.375, 1e-6);
    EXPECT_NEAR(crossing.distance(KRVec3f(1, 0.375f, 0)), 0.0f, 1e-6f);

    // Both points lie 0.00005 beside the edge, so there is no single crossing and the middle is
    // taken. At 0.01 beside it, the next call has to fail.
    ASSERT_TRUE(getEdgeIntersectForAdjFaces(crossing, t, e14, KRVec3f(1.00005f, 0.2f, 0), KRVec3f(1.00005f, 0.8f, 0),
                                            cache.edges, positions));
    EXPECT_DOUBLE_EQ(t, 0.5) << "parallel within 1e-4: the middle";
    EXPECT_FALSE(getEdgeIntersectForAdjFaces(crossing, t, e14, KRVec3f(1.01f, 0.2f, 0), KRVec3f(1.01f, 0.8f, 0),
                                             cache.edges, positions));
}

TEST(CurvOnMeshCrossingTest, ZeroLengthEdgeHasNoCrossing) {
    const KRArray<int> edges = {0, 1};
    const KRArray<KRVec3f> positions = {KRVec3f(1, 1, 0), KRVec3f(1, 1, 0)};
    // Values that no crossing here would give: a failed call must leave both outputs as they were.
    KRVec3f crossing(7, 7, 7);
    double t = 0.25;
    EXPECT_FALSE(getEdgeIntersectForAdjFaces(crossing, t, 0, KRVec3f(0, 1, 0), KRVec3f(2, 1, 0), edges,
                                             KRStaticArray<const KRVec3f>(positions)));
    EXPECT_EQ(crossing, KRVec3f(7, 7, 7));
    EXPECT_EQ(t, 0.25);

    double s = 0.0;
    double u = 0.0;
    bool parallel = false;
    // A segment of no length has no direction and is reported as parallel. Its start then stands
    // for it: the nearest point of the x axis is at 2, and the gap is 3.
    const double distance = myInterLineSegment(KRLine_d(KRVec3d(0, 0, 0), KRVec3d(1, 0, 0)),
                                               KRSegment_d(KRVec3d(2, 3, 0), KRVec3d(2, 3, 0)), s, u, parallel);
    EXPECT_TRUE(parallel);
    EXPECT_DOUBLE_EQ(u, 0.0);
    EXPECT_DOUBLE_EQ(s, 2.0);
    EXPECT_DOUBLE_EQ(distance, 3.0);
}

TEST(CurvOnMeshCrossingTest, ClosestPointsOfLines) {
    double s1 = 9.0;
    double s2 = 9.0;
    bool parallel = true;
    EXPECT_EQ(myInterLineLine(KRLine_d(KRVec3d(0, 0, 0), KRVec3d(1, 0, 0)),
                              KRLine_d(KRVec3d(0, 0, 0), KRVec3d(0, 1, 0)), s1, s2, parallel),
              0.0);
    EXPECT_FALSE(parallel);
    EXPECT_DOUBLE_EQ(s1, 0.0);
    EXPECT_DOUBLE_EQ(s2, 0.0);

    float f1 = 0.0f;
    float f2 = 0.0f;
    // Parallel lines have no unique closest pair, so the origin of the second line is used (f2 =
    // 0) and projected onto the first (f1 = 2).
    const float gap = myInterLineLine(KRLine(KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)),
                                      KRLine(KRVec3f(2, 0, 3), KRVec3f(1, 0, 0)), f1, f2, parallel);
    EXPECT_TRUE(parallel);
    EXPECT_FLOAT_EQ(gap, 3.0f);
    EXPECT_FLOAT_EQ(f1, 2.0f);
    EXPECT_FLOAT_EQ(f2, 0.0f);

    // Skew lines: x axis and the line x = 2, z = 1 along y.
    EXPECT_EQ(myInterLineSegment(KRLine_d(KRVec3d(0, 0, 0), KRVec3d(1, 0, 0)),
                                 KRSegment_d(KRVec3d(2, -2, 1), KRVec3d(2, 2, 1)), s1, s2, parallel),
              0.0);
    // The lines pass 1 apart in z, yet 0.0 is expected as the return value, so it is not a gap in
    // this case. The second parameter is a fraction of the segment: y = 0 is halfway from -2 to 2.
    EXPECT_FALSE(parallel);
    EXPECT_NEAR(s1, 2.0, 1e-6);
    EXPECT_NEAR(s2, 0.5, 1e-6);
}

}  // namespace
