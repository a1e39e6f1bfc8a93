/*
 * Checks how a curve's vertex items, arc lengths and sampled points are mapped onto edges of a
 * part mesh. The fixture builds a small grid and a closed vertex chain with sides of length 1, so
 * abscissae can be read off by hand. Expected edges are looked up by their end vertices in the
 * topology cache, which keeps the tests independent of edge numbering.
 */
#include "KRMeshingTestPart.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRInterpCurveServer.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 2 grid of unit squares; the chain runs around its first square.
class KRInterpCurveServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.buildIndexGrid(2, 1.0f);
        for (const KRVec3f& p : {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)}) {
            chain.push_back(test.vertexAt(p));
        }
        // Repeating the first vertex closes the chain: five entries, four edges and a length of 4,
        // with chain[k] at abscissa k.
        chain.push_back(chain[0]);
    }

    const KRMeshTopoCache& topo() { return *test.mesh().getTopoCache(true); }
    int edgeOf(int a, int b) { return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo().edges, topo().v2e); }
    KRTopoItem vertexItem(int v) const { return KRTopoItem{kKRTopoItemVertex, v}; }

    KRMeshingTestPart test;
    KRArray<int> chain;
};

}  // namespace

// Consecutive items are paired only when both are part vertices: an edge or
// face item, or an item naming nothing, between them is no vertex to read the
// vertex-to-edge blocks at.
TEST_F(KRInterpCurveServerTest, OnlyConsecutiveVertexItemsFlagTheirEdge) {
    const KRArray<KRTopoItem> items = {
        vertexItem(chain[0]),
        vertexItem(chain[1]),
        KRTopoItem{kKRTopoItemEdge, 100000},
        vertexItem(chain[2]),
        KRTopoItem{kKRTopoItemVertex, -1},
        vertexItem(chain[3]),
        vertexItem(chain[0]),
        KRTopoItem{kKRTopoItemFace, 0},
        KRTopoItem{kKRTopoItemVertex, 100000},
    };
    KRBoolArray flags;
    flags.resize(topo().numEdges, false);
    // The adjacent vertex pairs are chain[0]-chain[1] and chain[3]-chain[0]; the other items break
    // up the rest, so two edges are flagged.
    EXPECT_EQ(2, KRInterpCurveServer::flagCurveEdges(flags, items, topo()));
    for (int e = 0; e < topo().numEdges; ++e) {
        const bool expected = e == edgeOf(chain[0], chain[1]) || e == edgeOf(chain[3], chain[0]);
        EXPECT_EQ(expected, flags.getBit(e)) << e;
    }
    // The return value counts newly set bits, so a second pass over the same flags gives 0.
    EXPECT_EQ(0, KRInterpCurveServer::flagCurveEdges(flags, items, topo()));
}

TEST_F(KRInterpCurveServerTest, AnAbscissaNamesTheChainEdgeItLiesOnOrTheLastVertex) {
    struct Case {
        float abscissa;
        KRTopoItem item;
        KRVec3f point;
    };
    // An abscissa right on an inner chain vertex belongs to the edge starting there, so 1.0 gives
    // the second edge. 2.25 lies a quarter along the third edge, which runs from (1, 1) to (0, 1),
    // hence x = 0.75. At or past the full length the last vertex is named.
    const KRArray<Case> cases = {
        {0.5f, KRTopoItem{kKRTopoItemEdge, edgeOf(chain[0], chain[1])}, KRVec3f(0.5f, 0, 0)},
        {1.0f, KRTopoItem{kKRTopoItemEdge, edgeOf(chain[1], chain[2])}, KRVec3f(1, 0, 0)},
        {2.25f, KRTopoItem{kKRTopoItemEdge, edgeOf(chain[2], chain[3])}, KRVec3f(0.75f, 1, 0)},
        {4.0f, vertexItem(chain[4]), KRVec3f(0, 0, 0)},
        {4.5f, vertexItem(chain[4]), KRVec3f(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abscissa);
        KRVec3f point;
        KRTopoItem item;
        KRInterpCurveServer::calcPointOnCurvFromAbcisse(point, item, c.abscissa, chain, test.mesh().getPositions(),
                                                        topo());
        EXPECT_EQ(c.item, item);
        EXPECT_NEAR(0.0f, point.distance(c.point), 1e-6f);
    }
}

// On a closed chain the stretch from abscissa 3.5 to the entry 0.5 after it
// goes on across the chain's start, never back across the whole chain.
TEST_F(KRInterpCurveServerTest, PointsBetweenSourcedPointsGoBackOnTheChainAcrossItsStart) {
    KRContiguousCurvOnMesh curve;
    for (const float x : {0.0f, 0.1f, 0.2f, 0.3f}) {
        curve.positions.push_back(KRVec3f(x, 0.5f, 0.0f));
        curve.edgeIndices.push_back(-1);
        curve.edgeParams.push_back(0.0f);
    }
    // The end points are sourced at 3.5 and 0.5, one unit apart across the start. The even spacing
    // puts the two between at 3.5 + 1/3 = 3.833 and 3.5 + 2/3 = 4.167, which wraps to 0.167.
    curve.sourceIndices = {0, -1, -1, 1};
    const KRArray<float> abscissae = {3.5f, 0.5f};
    KRArray<KRTopoItem> reprojected = {KRTopoItem()};
    KRInterpCurveServer::reprojectContiguousCurvesPointsOnCurves(test.result(), reprojected, curve, abscissae, chain,
                                                                 test.mesh());
    ASSERT_EQ(3, reprojected.size());
    EXPECT_EQ(KRTopoItem({kKRTopoItemEdge, edgeOf(chain[3], chain[0])}), reprojected[1]);
    EXPECT_EQ(KRTopoItem({kKRTopoItemEdge, edgeOf(chain[0], chain[1])}), reprojected[2]);
    // New items are appended after the one already present, and a point refers to item n as -2 -
    // n: items 1 and 2 become -3 and -4, distinct from the plain -1.
    EXPECT_EQ((KRArray<int>{0, -3, -4, 1}), curve.sourceIndices);
    EXPECT_NEAR(0.0f, curve.positions[1].distance(KRVec3f(0, 1.0f / 6, 0)), 1e-5f);
    EXPECT_NEAR(0.0f, curve.positions[2].distance(KRVec3f(1.0f / 6, 0, 0)), 1e-5f);
    // Sourced points stay where they are.
    EXPECT_EQ(KRVec3f(0.0f, 0.5f, 0.0f), curve.positions[0]);
}
