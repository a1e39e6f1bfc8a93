/*
 * Exercises the extraction of hard-edge curves, from the length thresholds to the chains that come
 * out and the check of curves given by hand. A run sets the mesh, optionally the excluded edges
 * and minimum lengths, then calls extractCurves, which fills three parallel results: edges per
 * curve, vertices per curve and a status per curve. The fixtures cover curves that end at corners,
 * closed loops, an open fold and a surface with no sharp edge. Results are compared as sorted
 * lists, so the tests do not depend on the order in which curves are found.
 */
#include "KRMeshFeatureFixtures.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Flattens the curves into one sorted list. Repeated items stay, so an edge that landed in two
// curves would make a comparison with the expected list fail.
KRArray<int> sortedItems(const KRArrayByBlocs<int>& blocs) {
    KRArray<int> items(blocs.items);
    std::sort(items.begin(), items.end());
    return items;
}

KRArray<int> indicesBelow(int count) {
    KRArray<int> edges;
    for (int e = 0; e < count; ++e) {
        edges.push_back(e);
    }
    return edges;
}

KRArray<KRTopoItem> vertexItems(std::initializer_list<int> vertices) {
    KRArray<KRTopoItem> items;
    for (const int v : vertices) {
        items.push_back(KRTopoItem{kKRTopoItemVertex, v});
    }
    return items;
}

// Every edge flagged except the listed ones.
KRBoolArray allEdgesBut(const KRMesh& mesh, const KRArray<int>& kept) {
    KRBoolArray flags(mesh.getTopoCache(true)->numEdges, true);
    for (const int e : kept) {
        flags.clearBit(e);
    }
    return flags;
}

}  // namespace

TEST(KRHardEdgeCurveAlgoCurvesTest, MinimumLengthFromAreaAndQuadCount) {
    KRHardEdgeCurveAlgo algo;
    // Area 100 over 5 quads gives 20 a quad, hence a reference edge of sqrt(20). The minimum
    // length comes out as sqrt(100 / 10) with the flag on and sqrt(100 / 1000) with it off, while
    // the reference edge ignores the flag.
    algo.setMinLengthFromMeshAreaAndQuadCount(100.0f, 5, true);
    EXPECT_FLOAT_EQ(std::sqrt(10.0f), algo.minCurveLength);
    EXPECT_FLOAT_EQ(std::sqrt(20.0f), algo.refEdgeLength);
    algo.setMinLengthFromMeshAreaAndQuadCount(100.0f, 5, false);
    EXPECT_FLOAT_EQ(std::sqrt(0.1f), algo.minCurveLength);
    EXPECT_FLOAT_EQ(std::sqrt(20.0f), algo.refEdgeLength);
    // The cap acts on the minimum length alone: 100 / 10000 = 0.01 under the root, against 100 /
    // 20000 = 0.005 for the reference edge.
    algo.setMinLengthFromMeshAreaAndQuadCount(100.0f, 20000, true);
    EXPECT_FLOAT_EQ(std::sqrt(0.01f), algo.minCurveLength) << "clamped to 10000";
    EXPECT_FLOAT_EQ(std::sqrt(100.0f / 20000.0f), algo.refEdgeLength) << "not clamped";
    algo.setMinLengthFromMeshAreaAndQuadCount(100.0f, 1, true);
    EXPECT_FLOAT_EQ(10.0f, algo.refEdgeLength);
}

TEST(KRHardEdgeCurveAlgoCurvesTest, CubeEdgesAreTwelveCurvesBetweenItsCorners) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(cube.get());
    algo.extractCurves();
    ASSERT_EQ(12, algo.curveEdges.getNumBlocs());
    ASSERT_EQ(12, algo.curveVertices.getNumBlocs());
    EXPECT_EQ(indicesBelow(12), sortedItems(algo.curveEdges));
    // Read as twelve entries of value 2, the status that the extracted curves in these tests
    // carry.
    EXPECT_EQ(KRArray<int>(12, 2), algo.curveStatus);
    for (long long b = 0; b < 12; ++b) {
        // Three hard edges meet at each cube corner, so no curve can run on through one: each is a
        // single edge with its two ends.
        EXPECT_EQ(1, algo.curveEdges.getBlocSize(b));
        EXPECT_EQ(2, algo.curveVertices.getBlocSize(b));
    }
    KRArray<int> ends = sortedItems(algo.curveVertices);
    // The 24 curve ends name each corner three times. unique drops adjacent repeats only, which is
    // why the list has to be sorted first.
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    EXPECT_EQ(indicesBelow(8), ends) << "the curves run between the eight corners";

    algo.DEBUG_addExtractCurvesAsMaps();
    const KRArray<int>* values = cube->getMeshMaps().getMapArray<int>("HE-ExtractCurveResult");
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(KRArray<int>(12, 2), *values);
}

TEST(KRHardEdgeCurveAlgoCurvesTest, CappedCylinderGivesItsTwoRimLoops) {
    const int segments = 16;
    auto cylinder = KRMeshFeatureFixtures::makeCappedCylinder(segments, 1, 1.0f, 2.0f);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(cylinder.get());
    algo.extractCurves();
    // The 16 side faces turn by 360 / 16 = 22.5 degrees at the edges between them and yield no
    // curve; the caps meet the sides at a right angle.
    ASSERT_EQ(2, algo.curveEdges.getNumBlocs());
    EXPECT_EQ(KRArray<int>(2, 2), algo.curveStatus);
    KRArray<int> rims = KRMeshFeatureFixtures::cylinderRingEdges(*cylinder, segments, 0);
    // Appends the whole second ring to the first. The joined list must be sorted again before it
    // can equal sortedItems.
    rims.push_back(KRMeshFeatureFixtures::cylinderRingEdges(*cylinder, segments, 1));
    std::sort(rims.begin(), rims.end());
    EXPECT_EQ(rims, sortedItems(algo.curveEdges));
    for (long long b = 0; b < 2; ++b) {
        const KRStaticArray<const int> loop = algo.curveVertices.getBloc(b);
        // A loop of 16 edges lists 17 vertices. The assertion also protects the read of
        // loop[segments] below.
        ASSERT_EQ(segments + 1, loop.size());
        EXPECT_EQ(loop[0], loop[segments]) << "a closed curve repeats its first vertex";
    }
}

TEST(KRHardEdgeCurveAlgoCurvesTest, SmoothSphereAndExcludedEdgesGiveNoCurve) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 12, 24, 1.0f);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(&sphere);
    algo.extractCurves();
    EXPECT_EQ(0, algo.curveEdges.getNumBlocs());
    EXPECT_EQ(0, algo.curveVertices.getNumBlocs());
    EXPECT_TRUE(algo.curveStatus.empty());

    auto cube = KRMeshTestFixtures::makeCube();
    // One flag per cube edge. The same cube without flags gives twelve curves, so the empty result
    // comes from the exclusion. The algorithm keeps a pointer, so the array must outlive the run.
    KRBoolArray excluded(12, true);
    algo.setMesh(cube.get());
    algo.excludedEdges = &excluded;
    algo.extractCurves();
    EXPECT_EQ(0, algo.curveEdges.getNumBlocs()) << "excluded edges are never hard";
    EXPECT_TRUE(algo.curveStatus.empty());
}

TEST(KRHardEdgeCurveAlgoCurvesTest, ShortOpenChainIsWithdrawn) {
    auto fold = KRMeshFeatureFixtures::makeFoldedGrid();
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(fold.get());
    algo.extractCurves();
    ASSERT_EQ(1, algo.curveEdges.getNumBlocs()) << "without a minimum length the fold is a curve";
    EXPECT_EQ(KRArray<int>(1, 2), algo.curveStatus);
    const KRStaticArray<const int> vertices = algo.curveVertices.getBloc(0);
    // Two edges and three vertices. The middle vertex is 7 whichever end the chain starts from, so
    // the test does not fix a direction.
    ASSERT_EQ(3, vertices.size());
    EXPECT_EQ(7, vertices[1]);

    // The second run uses the same object and must replace the curve found by the first one, not
    // add to it.
    algo.minCurveLength = 10.0f;
    algo.refEdgeLength = 100.0f;
    algo.extractCurves();
    EXPECT_EQ(0, algo.curveEdges.getNumBlocs()) << "shorter than both lengths: noise";
    EXPECT_TRUE(algo.curveStatus.empty());
}

TEST(KRHardEdgeCurveAlgoCurvesTest, ShortClosedLoopIsKeptOnlyWhenRound) {
    // 16 edges turning by 22.5 degrees are a round loop; 6 edges turning by 60
    // degrees are not. The cap's rim is the only sharp edge left.
    struct Case {
        int segments;
        long long curves;
    };
    for (const Case& c : {Case{16, 1}, Case{6, 0}}) {
        auto cap = KRMeshFeatureFixtures::makeTerracedCap(c.segments, {70.0f, 45.0f, 20.0f, 0.0f});
        const KRArray<int> rim = KRMeshFeatureFixtures::cylinderRingEdges(*cap, c.segments, 0);
        KRBoolArray others = allEdgesBut(*cap, rim);
        KRHardEdgeCurveAlgo algo;
        algo.setMesh(cap.get());
        algo.excludedEdges = &others;
        // Length alone would drop both loops, so what separates the two cases is how sharply the
        // loop turns at its vertices.
        algo.minCurveLength = 100.0f;
        algo.extractCurves();
        ASSERT_EQ(c.curves, algo.curveEdges.getNumBlocs()) << c.segments;
        // Has to hold before curveStatus[0] is read.
        ASSERT_EQ(c.curves, algo.curveStatus.size());
        if (c.curves == 1) {
            EXPECT_EQ(2, algo.curveStatus[0]);
            EXPECT_EQ(16, algo.curveEdges.getBlocSize(0));
        }
    }
}

TEST(KRHardEdgeCurveAlgoCurvesTest, ExistingCurvesAlongHardEdges) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(cube.get());
    // The items are read as a path: each consecutive pair must be joined by a hard edge. No
    // extraction is needed beforehand, setMesh is enough.
    KRArray<KRTopoItem> alongEdges = vertexItems({0, 1, 2});
    EXPECT_TRUE(algo.calcHardEdgeFlagInExistingCurves(alongEdges));

    KRArray<KRTopoItem> notJoined = vertexItems({0, 6});
    EXPECT_FALSE(algo.calcHardEdgeFlagInExistingCurves(notJoined));
    // Items other than vertices make the path unusable, even when the vertices before them lie
    // along a hard edge, as 0 and 1 do here.
    KRArray<KRTopoItem> withEdge = vertexItems({0, 1});
    withEdge.push_back(KRTopoItem{kKRTopoItemEdge, 0});
    EXPECT_FALSE(algo.calcHardEdgeFlagInExistingCurves(withEdge));
    KRArray<KRTopoItem> withFace = vertexItems({0});
    withFace.push_back(KRTopoItem{kKRTopoItemFace, 0});
    EXPECT_FALSE(algo.calcHardEdgeFlagInExistingCurves(withFace));
    // One vertex spans no edge, so there is nothing that could be hard.
    KRArray<KRTopoItem> single = vertexItems({0});
    EXPECT_FALSE(algo.calcHardEdgeFlagInExistingCurves(single));

    auto fold = KRMeshFeatureFixtures::makeFoldedGrid();
    algo.setMesh(fold.get());
    // These vertices are joined by edges, but on the flat part of the grid: being connected does
    // not suffice without the sharp angle.
    KRArray<KRTopoItem> flat = vertexItems({0, 1, 2});
    EXPECT_FALSE(algo.calcHardEdgeFlagInExistingCurves(flat));
    KRArray<KRTopoItem> crease = vertexItems({2, 7, 12});
    EXPECT_TRUE(algo.calcHardEdgeFlagInExistingCurves(crease));
}
