#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRDensifyAlgo.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRMeshTopologyFixtures::edgeOf;

float longestEdge(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    float longest = 0.0f;
    for (int e = 0; e < cache.numEdges; ++e) {
        longest = std::max(
            longest, mesh.getPositions()[cache.edges[2 * e]].distance(mesh.getPositions()[cache.edges[2 * e + 1]]));
    }
    return longest;
}

// A needle triangle A B C with a 10 degree corner at A = (0, 0, 0), two sides
// of length 10 and an opposite side of about 1.74; with neighbour, a second
// triangle across A-B whose far vertex lies below the plane, so that A-B is a
// crease.
std::unique_ptr<KRMesh> makeNeedle(bool withNeighbour) {
    const float half = 5.0f * 3.1415927f / 180.0f;
    const KRVec3f b(10 * std::cos(half), -10 * std::sin(half), 0);
    const KRVec3f c(10 * std::cos(half), 10 * std::sin(half), 0);
    auto mesh = std::make_unique<KRMesh>();
    if (withNeighbour) {
        KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), b, c, KRVec3f(5, -3, -1)}, {0, 3, 6}, {0, 1, 2, 1, 0, 3},
                                    kKRTriMeshType);
    } else {
        KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), b, c}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
    }
    return mesh;
}

KRDensifyAlgo densifier(KRMesh& mesh, float maxEdgeLength) {
    KRDensifyAlgo algo;
    algo.setMesh(&mesh);
    algo.setMaxEdgeLength(maxEdgeLength);
    return algo;
}

}  // namespace

TEST(KRDensifyAlgoTest, WithoutMeshNothingStarts) {
    KRDensifyAlgo algo;
    EXPECT_FALSE(algo.startDensify());
    EXPECT_FALSE(algo.doDensification());
}

TEST(KRDensifyAlgoTest, ShortEdgesLeaveTheMeshUnchanged) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    const KRArray<int> corners(mesh->getCornerIndices());
    KRDensifyAlgo algo = densifier(*mesh, 2.0f);
    ASSERT_TRUE(algo.startDensify());
    EXPECT_TRUE(algo.mustReIter());
    ASSERT_TRUE(algo.doDensifyIteration());
    EXPECT_EQ(0, algo.numNewVerticesLastIter);
    EXPECT_FALSE(algo.mustReIter());
    EXPECT_EQ(corners, mesh->getCornerIndices());
    EXPECT_EQ(16, mesh->getNumVertices());
}

TEST(KRDensifyAlgoTest, ANaNLengthSelectsNoEdgeSoTheRunEnds) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    KRDensifyAlgo algo = densifier(*mesh, std::nanf(""));
    algo.maxNumIter = -1;
    ASSERT_TRUE(algo.doDensification());
    EXPECT_EQ(1, algo.numIterDone);
    EXPECT_EQ(9, mesh->getNumVertices());
}

TEST(KRDensifyAlgoTest, IterationLimits) {
    struct Case {
        int maxNumIter;
        int iterations;
    };
    // A 1 x 1 grid of 8-long edges halves its edges each iteration: three
    // iterations bring every edge to at most 1.5, a fourth finds nothing.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{-1, 4}}) {
        auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(1, 1, 8.0f);
        KRDensifyAlgo algo = densifier(*mesh, 1.5f);
        algo.maxNumIter = c.maxNumIter;
        ASSERT_TRUE(algo.doDensification());
        EXPECT_EQ(c.iterations, algo.numIterDone) << c.maxNumIter;
        EXPECT_TRUE(validateConnectivity(*mesh));
        if (c.maxNumIter == -1) {
            EXPECT_LE(longestEdge(*mesh), 1.5f);
            EXPECT_EQ(0, algo.numNewVerticesLastIter);
        }
    }
}

TEST(KRDensifyAlgoTest, ZeroLengthSplitsEveryEdgeOfNonZeroLength) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    KRDensifyAlgo algo = densifier(*mesh, 0.0f);
    algo.maxNumIter = 1;
    ASSERT_TRUE(algo.doDensification());
    EXPECT_EQ(16, algo.numNewVerticesLastIter);
    EXPECT_EQ(9, algo.firstNewVertex);
    EXPECT_EQ(25, mesh->getNumVertices());
    EXPECT_EQ(32, mesh->getNumFaces());
}

TEST(KRDensifyAlgoTest, TheVertexBudgetIsRespected) {
    auto full = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    KRDensifyAlgo none = densifier(*full, 0.1f);
    none.maxNumVertex = full->getNumVertices();
    ASSERT_TRUE(none.doDensification());
    EXPECT_EQ(0, none.numNewVerticesLastIter);
    EXPECT_EQ(9, full->getNumVertices());

    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    KRDensifyAlgo one = densifier(*mesh, 0.1f);
    one.maxNumVertex = 10;
    one.maxNumIter = 1;
    ASSERT_TRUE(one.doDensification());
    EXPECT_EQ(1, one.numNewVerticesLastIter);
    ASSERT_EQ(10, mesh->getNumVertices());
    EXPECT_EQ(KRVec3f(0.5f, 0, 0), mesh->getPositions()[9]) << "the middle of the lowest-index long edge";

    auto grown = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRDensifyAlgo budget = densifier(*grown, 0.1f);
    budget.maxNumVertex = 60;
    budget.maxNumIter = -1;
    ASSERT_TRUE(budget.doDensification());
    EXPECT_EQ(60, grown->getNumVertices());
    EXPECT_EQ(35, budget.numNewVerticesTotal);
    EXPECT_TRUE(validateConnectivity(*grown));
}

TEST(KRDensifyAlgoTest, ASharpCornerSharesOneNewVertexBetweenItsLongEdges) {
    auto mesh = makeNeedle(false);
    const KRVec3f a = mesh->getPositions()[0];
    const KRVec3f b = mesh->getPositions()[1];
    const KRVec3f c = mesh->getPositions()[2];
    KRDensifyAlgo algo = densifier(*mesh, 5.0f);
    algo.bordersAsFeatures = false;
    algo.maxNumIter = 1;
    ASSERT_TRUE(algo.doDensification());
    EXPECT_EQ(1, algo.numNewVerticesLastIter);
    EXPECT_EQ(4, algo.firstEdgeSplitVertex) << "one corner-pass vertex";
    ASSERT_EQ(4, mesh->getNumVertices());
    const KRVec3f expected = (a * 2.0f + b + c) * 0.25f;
    EXPECT_LT(expected.distance(mesh->getPositions()[3]), 1e-5f);
    ASSERT_EQ(1, mesh->getNumFaces());
    EXPECT_EQ(KRArray<int>({3, 1, 2}), KRArray<int>(mesh->getCornerIndices()));
}

TEST(KRDensifyAlgoTest, FeatureEdgesAtASharpCorner) {
    // A border counts as a feature: the previous edge of the corner is one,
    // so the corner shares nothing and both long edges are split apart.
    auto borders = makeNeedle(false);
    KRDensifyAlgo plain = densifier(*borders, 5.0f);
    plain.maxNumIter = 1;
    ASSERT_TRUE(plain.doDensification());
    EXPECT_EQ(2, plain.numNewVerticesLastIter);
    EXPECT_EQ(plain.firstNewVertex, plain.firstEdgeSplitVertex);

    // A flagged feature edge as the corner's previous edge does the same.
    auto flagged = makeNeedle(false);
    KRBoolArray features(3, false);
    features.setBit(edgeOf(*flagged, 2, 0));
    KRDensifyAlgo withFlags = densifier(*flagged, 5.0f);
    withFlags.bordersAsFeatures = false;
    withFlags.featureEdges = &features;
    withFlags.maxNumIter = 1;
    ASSERT_TRUE(withFlags.doDensification());
    EXPECT_EQ(2, withFlags.numNewVerticesLastIter);

    // A crease as the corner's own edge puts the shared vertex at its middle.
    auto creased = makeNeedle(true);
    const KRVec3f middle = (creased->getPositions()[0] + creased->getPositions()[1]) * 0.5f;
    KRDensifyAlgo crease = densifier(*creased, 5.0f);
    crease.bordersAsFeatures = false;
    crease.maxNumIter = 1;
    ASSERT_TRUE(crease.doDensification());
    ASSERT_LT(crease.firstNewVertex, creased->getNumVertices());
    EXPECT_EQ(crease.firstNewVertex + 1, crease.firstEdgeSplitVertex);
    EXPECT_LT(middle.distance(creased->getPositions()[crease.firstNewVertex]), 1e-5f);
    EXPECT_TRUE(validateConnectivity(*creased));
}

TEST(KRDensifyAlgoTest, AShortEdgeBetweenTwoThreeSplitQuadsIsSplitToo) {
    // Two kites sharing the short edge 0-1; each has three long edges.
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0.5f, 0), KRVec3f(0, -0.5f, 0), KRVec3f(-10, -5, 0), KRVec3f(-10, 5, 0),
                                 KRVec3f(10, -5, 0), KRVec3f(10, 5, 0)},
                                {0, 4, 8}, {0, 3, 2, 1, 1, 4, 5, 0}, kKRQuadMeshType);
    KRDensifyAlgo algo = densifier(*mesh, 5.0f);
    algo.maxNumIter = 1;
    ASSERT_TRUE(algo.doDensification());
    EXPECT_EQ(6, algo.numNewVerticesLastIter) << "the quad pass does not count its vertex";
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    EXPECT_EQ(8, mesh->getNumFaces()) << "both kites are cut into four quads";
    EXPECT_EQ(6 + 7 + 2, mesh->getNumVertices());
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        EXPECT_EQ(4, mesh->getFaceSize(f));
    }
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTest, VertexMapsAreInterpolatedOnTheNewVertices) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(1, 1, 4.0f);
    KRArray<float> heights = {0.0f, 10.0f, 20.0f, 30.0f};
    mesh->getMeshMapsForModif().easySwapMap<float>("height", heights, 2, nullptr);
    KRDensifyAlgo algo = densifier(*mesh, 3.0f);
    algo.maxNumIter = 2;
    ASSERT_TRUE(algo.doDensification());
    const KRArray<float>& values = dynamic_cast<KRMeshMap<float>*>(mesh->getMeshMaps().findMap("height"))->values;
    ASSERT_EQ(mesh->getNumVertices(), values.size());
    // The height map is linear over the square (10 per x unit of 4, 20 per
    // y unit of 4), so every interpolated value matches its position.
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        const KRVec3f& p = mesh->getPositions()[v];
        EXPECT_NEAR(2.5f * p.x + 5.0f * p.y, values[v], 1e-4f) << "vertex " << v;
    }
    EXPECT_LE(longestEdge(*mesh), 3.0f);
}

TEST(KRDensifyAlgoTest, FrozenBordersAreNotSplit) {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    KRDensifyAlgo frozen = densifier(*mesh, 0.1f);
    frozen.freezeBorders = true;
    frozen.maxNumIter = 1;
    ASSERT_TRUE(frozen.doDensification());
    // The 17 inner edges are split; the four corner quads (two adjacent
    // splits) and the two inner quads (four splits) get a centre.
    EXPECT_EQ(20 + 17 + 6, mesh->getNumVertices());
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    cache.updateBorderAndNMFEdges();
    EXPECT_EQ(14, cache.borderEdges.size()) << "the 14 border edges are not";
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTest, SelectedEdgesTakeTheirMirrorEdgesAlong) {
    for (const bool mirror : {false, true}) {
        auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
        ASSERT_TRUE(mesh->getSymmetryCache(true)->hasSymmetry());
        // Only the bottom left edge becomes long; the symmetry stays known.
        KRArray<KRVec3f> positions(mesh->getVerticesArray());
        positions[KRMeshSymmetryFixtures::gridVertex(2, 0, 0)].x -= 1.0f;
        mesh->swapVertices(positions);
        ASSERT_TRUE(mesh->getSymmetryCache(false)->isValid());
        KRDensifyAlgo algo = densifier(*mesh, 1.5f);
        algo.handleSymmetry = mirror;
        algo.maxNumIter = 1;
        ASSERT_TRUE(algo.doDensification());
        EXPECT_EQ(mirror ? 2 : 1, algo.numNewVerticesLastIter) << mirror;
        EXPECT_TRUE(validateConnectivity(*mesh));
    }
}
