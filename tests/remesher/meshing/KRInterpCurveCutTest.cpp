/*
 * Checks how an interpolating curve on a part is carried over to its remeshed result: the result
 * faces are cut along the curve, the added vertex gets its per-vertex data, and polygroups are
 * transferred to the faces. The fixture flags the part's curve vertices and edges first, then
 * installs a hand-made result. Tests then either run the whole curve step through
 * doInterpolatingCurvesStuff, or call transferPolygroups alone on the uncut result to look at
 * group spreading by itself.
 */
#include "KRMeshingTestPart.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/meshing/KRInterpCurveResultMaps.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 2 grid of unit squares with an interpolating curve on x = 1, and a
// result of two pentagons over it, split at y = 1, whose vertices on the
// curve are at its ends only: the trace crosses the result edge y = 1, and
// the cut adds the vertex there.
class KRInterpCurveCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.buildIndexGrid(2, 1.0f);
        KRArray<KRTopoItem>& chain = test.addInterpolatingCurve().inputMeshCache.approxCurveOnOutputMesh.items;
        for (int j = 0; j <= 2; ++j) {
            chain.push_back(KRTopoItem{kKRTopoItemVertex, test.vertexAt(KRVec3f(1, float(j), 0))});
        }
        // Needs the chain filled above: the flags, the count of curve edges and
        // interpChainVertices are derived from it. Three chain vertices give the two edges the
        // first test asserts.
        test.algo.buildInterpCurvesRefMeshVtxAndEdgFlags_ForMeshing(test.part);

        KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0),
                                      KRVec3f(0, 1, 0), KRVec3f(2, 2, 0), KRVec3f(1, 2, 0), KRVec3f(0, 2, 0)};
        // Looks up reference items while positions still holds the list, before the swap below
        // hands it over. Triangles and neighbours are filled with 0, so the -1 expected on the
        // added vertex can't be mistaken for a value set here.
        for (const KRVec3f& p : positions) {
            test.part.outVtxRefItems.push_back(KRTopoItem{kKRTopoItemVertex, test.vertexAt(p)});
            test.part.outVtxRefTriangle.push_back(0);
            for (KRArray<int>& neighbours : test.part.outVtxDirNeighbours) {
                neighbours.push_back(0);
            }
        }
        KRArray<int> starts = {0, 5, 10};
        // Both pentagons share the edge 3-4 from (2, 1) to (0, 1), walked in opposite directions.
        // Of the eight vertices only 1 and 6 lie on x = 1.
        KRArray<int> corners = {0, 1, 2, 3, 4, 4, 3, 5, 6, 7};
        test.result().swapVertices(positions);
        test.result().swapFaces(starts, corners);
    }

    // Fetches the topology anew on each call, since edge indices from before a cut don't apply to
    // the mesh after it. The index is negative when a and b share no edge.
    int resultEdge(int a, int b) {
        const KRMeshTopoCache& topo = *test.result().getTopoCache(true);
        return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
    }

    // Googletest builds a new fixture for each test, so meshes swapped in by one test don't reach
    // the next.
    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRInterpCurveCutTest, TheCutAddsTheCrossingVertexOnThePartCurve) {
    ASSERT_EQ(2, test.part.refEdgOnInterpCurvesCount);
    test.algo.doInterpolatingCurvesStuff(test.part);
    const KRMesh& result = test.result();
    ASSERT_EQ(9, result.getNumVertices());
    // The original vertices keep 0 to 7, so the crossing vertex is appended as 8.
    const int added = 8;
    EXPECT_NEAR(0.0f, result.getPositions()[added].distance(KRVec3f(1, 1, 0)), 1e-5f);
    // The point lies on the part's chain vertex 1: the chain edge leaving it.
    const KRMeshTopoCache& partTopo = *test.mesh().getTopoCache(true);
    // These are vertex indices of the part mesh, not of the result, hence the separate partTopo
    // for the edge lookup.
    const KRStaticArray<const int> chain = test.part.interpChainVertices.getBloc(0);
    ASSERT_EQ(3, chain.size());
    ASSERT_EQ(test.vertexAt(KRVec3f(1, 1, 0)), chain[1]);
    const int chainEdge = KRMeshTopoCache::findEdgeFrom2Vertices(chain[1], chain[2], partTopo.edges, partTopo.v2e);
    EXPECT_EQ(KRTopoItem({kKRTopoItemEdge, chainEdge}), test.part.outVtxRefItems[added]);
    EXPECT_TRUE(test.part.outVtxOnInterpCurves.getBit(added));
    EXPECT_FALSE(test.part.outVtxOnInterpCurves.getBit(0));
    EXPECT_EQ(-1, test.part.outVtxRefTriangle[added]);
    for (const KRArray<int>& neighbours : test.part.outVtxDirNeighbours) {
        EXPECT_EQ(-1, neighbours[added]);
    }
    for (const int end : {1, 6}) {
        const int e = resultEdge(added, end);
        ASSERT_GE(e, 0) << end;
        EXPECT_TRUE(test.part.outEdgOnInterpCurves.getBit(e));
    }
    // Each pentagon is split in two by its new curve edge: 1-8 divides the lower one, 8-6 the
    // upper one.
    EXPECT_EQ(4, result.getNumFaces());
}

TEST_F(KRInterpCurveCutTest, FacesOnBothSidesOfTheCurveTakeTheirSidesGroup) {
    test.setPolygroupsBySide(1.0f);
    test.algo.doInterpolatingCurvesStuff(test.part);
    const KRMesh& result = test.result();
    const KRArray<int>* groups = result.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(nullptr, groups);
    ASSERT_EQ(result.getNumFaces(), groups->size());
    for (int f = 0; f < result.getNumFaces(); ++f) {
        float x = 0.0f;
        for (const int v : result.getFaceVertices(f)) {
            // Sums to the mean x of the corners. The cut face 0 1 8 4 gives (0 + 1 + 1 + 0) / 4 =
            // 0.5, so group 1; its neighbour 1 2 3 8 gives 1.5, so group 2.
            x += result.getPositions()[v].x / result.getFaceSize(f);
        }
        EXPECT_EQ(x < 1.0f ? 1 : 2, (*groups)[f]) << f;
    }
}

// Faces whose corners lie in two groups take the group of their decided
// neighbours across non-curve edges; one resolved earlier in a pass already
// counts for the faces after it.
TEST_F(KRInterpCurveCutTest, UndecidedFacesTakeTheirDecidedNeighboursGroup) {
    test.setPolygroupsBySide(1.0f);
    // Both pentagons span the two groups; a third face below the lower one,
    // left of the curve, is decided (group 1).
    KRArray<KRVec3f> positions(test.result().getPositions().begin(), test.result().getPositions().end());
    positions.push_back(KRVec3f(1, -1, 0));
    positions.push_back(KRVec3f(0, -1, 0));
    test.result().swapVertices(positions);
    KRArray<int> starts = {0, 5, 10, 14};
    // The third face shares the edge 0-1 with the lower pentagon only. Group 1 therefore has to
    // pass from face 2 to face 0, and from there over the edge 3-4 to face 1.
    KRArray<int> corners = {0, 1, 2, 3, 4, 4, 3, 5, 6, 7, 9, 8, 1, 0};
    test.result().swapFaces(starts, corners);
    const KRTopoItem lowerLeftTriangle{kKRTopoItemFace, 0};
    // One item for each appended vertex, 8 and 9, keeps the reference items in step with the
    // enlarged vertex list.
    test.part.outVtxRefItems.push_back(lowerLeftTriangle);
    test.part.outVtxRefItems.push_back(lowerLeftTriangle);
    // With no edge flagged as a curve edge, nothing stops a group from spreading between faces.
    test.part.outEdgOnInterpCurves.clearArray();
    KRInterpCurveResultMaps::transferPolygroups(test.part);
    const KRArray<int>* groups = test.result().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(nullptr, groups);
    EXPECT_EQ((KRArray<int>{1, 1, 1}), *groups);
}

TEST_F(KRInterpCurveCutTest, AnUndecidedFaceWithoutDecidedNeighboursKeepsGroupZero) {
    test.setPolygroupsBySide(1.0f);
    // The two pentagons are each other's only neighbours and both span the groups, so neither has
    // a decided group to pass on.
    test.part.outEdgOnInterpCurves.clearArray();
    KRInterpCurveResultMaps::transferPolygroups(test.part);
    const KRArray<int>* groups = test.result().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(nullptr, groups);
    EXPECT_EQ((KRArray<int>{0, 0}), *groups);
}

TEST_F(KRInterpCurveCutTest, DisabledCurvesAndOtherKindsFlagNothingAndCutNothing) {
    for (const bool disable : {true, false}) {
        SCOPED_TRACE(disable ? "disabled" : "kind 1");
        KRAutoRetopoCurv& curve = *test.part.curves[0];
        curve.curve.enabled = !disable;
        // Each pass breaks one condition alone: first a disabled curve of type 2, then an enabled
        // one of type 1.
        curve.curve.type = disable ? 2 : 1;
        // SetUp already flagged two edges for this curve, so the rebuild must also clear earlier
        // results for the counts to reach zero.
        test.algo.buildInterpCurvesRefMeshVtxAndEdgFlags_ForMeshing(test.part);
        EXPECT_EQ(0, test.part.refEdgOnInterpCurvesCount);
        EXPECT_EQ(0, test.part.interpChainVertices.getNumBlocs());
        test.algo.doInterpolatingCurvesStuff(test.part);
        EXPECT_EQ(8, test.result().getNumVertices());
        EXPECT_EQ(2, test.result().getNumFaces());
    }
}
