#include "KRMeshConnectivityValidator.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

using KRMeshTopologyFixtures::edgeOf;

TEST(KRMeshTopoAlgoSeamsTest, EmptySeamListKeepsTheCorners) {
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    KRArray<int> corners = {42};
    KRArray<int> sources = {7};
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, *cube, {}, nullptr);
    EXPECT_EQ(cube->getCornerIndices(), corners);
    EXPECT_TRUE(sources.empty());
}

TEST(KRMeshTopoAlgoSeamsTest, ClosedLoopOnAClosedTubeSplitsEachLoopVertexOnce) {
    const int segments = 8;
    auto tube = KRMeshFeatureFixtures::makeCappedCylinder(segments, 2, 1.0f, 2.0f);
    const KRArray<int> loop = KRMeshFeatureFixtures::cylinderRingEdges(*tube, segments, 1);
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, *tube, loop, nullptr);
    // A loop vertex becomes a candidate at its second seam edge, whose ends
    // come smaller first: 9 at edge 1, ..., 14 at edge 6, then 8 and 15 at
    // edge 7 (8-15).
    EXPECT_EQ(KRArray<int>({9, 10, 11, 12, 13, 14, 8, 15}), sources);
    const int vertexCount = tube->getNumVertices();
    const KRArray<int>& old = tube->getCornerIndices();
    for (int c = 0; c < tube->getNumCorners(); ++c) {
        const bool onLoop = old[c] >= segments && old[c] < 2 * segments;
        // The lower band (faces 0 .. 7) holds each loop vertex's lowest
        // corner; the upper band takes the new vertices.
        const bool upperBand = c >= 4 * segments && c < 8 * segments;
        if (onLoop && upperBand) {
            ASSERT_GE(corners[c], vertexCount) << c;
            EXPECT_EQ(old[c], sources[corners[c] - vertexCount]) << c;
        } else {
            EXPECT_EQ(old[c], corners[c]) << c;
        }
    }
}

TEST(KRMeshTopoAlgoSeamsTest, SeamFromTheBorderSplitsAllButItsInnerEnd) {
    // Quad type: the face of a corner is read as corner / 4.
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 1.0f);
    const KRArray<int> seam = {edgeOf(*grid, 2, 7), edgeOf(*grid, 7, 12)};
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, *grid, seam, nullptr);
    EXPECT_EQ(KRArray<int>({7, 2}), sources) << "12 ends the seam inside; other border vertices form one group";
    EXPECT_EQ(grid->getCornerIndices().size(), corners.size());
    int renamed = 0;
    for (int c = 0; c < corners.size(); ++c) {
        renamed += corners[c] != grid->getCornerIndices()[c] ? 1 : 0;
    }
    EXPECT_EQ(3, renamed) << "vertex 7's two corners right of the seam, vertex 2's one";
}

TEST(KRMeshTopoAlgoSeamsTest, SeparateFansSplitOnceTheListIsNotEmpty) {
    auto fans = KRMeshTopologyFixtures::makeTrianglesSharingOneVertex();
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, *fans, {edgeOf(*fans, 1, 2)}, nullptr);
    EXPECT_EQ(KRArray<int>({0}), sources);
    EXPECT_EQ(KRArray<int>({0, 1, 2, 5, 3, 4}), corners);
}

TEST(KRMeshTopoAlgoSeamsTest, ClosedFanWithoutSeamStaysWhole) {
    // Two cones share their apex 0; the seam cuts the first cone from the
    // apex to its rim. The second cone's closed fan has no seam: one group.
    auto cones = KRMeshTopologyFixtures::makeConesSharingApex(2);
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, *cones, {edgeOf(*cones, 0, 1), edgeOf(*cones, 0, 2)},
                                             nullptr);
    int apexCopies = 0;
    for (const int v : sources) {
        apexCopies += v == 0 ? 1 : 0;
    }
    EXPECT_EQ(2, apexCopies) << "the first cone's two sides and the second cone";
    EXPECT_EQ(0, corners[0]);
    EXPECT_EQ(corners[3], corners[6]);
    EXPECT_NE(0, corners[3]);
    EXPECT_EQ(corners[9], corners[12]);
    EXPECT_EQ(corners[9], corners[15]);
    EXPECT_NE(corners[3], corners[9]);
}

TEST(KRMeshTopoAlgoSeamsTest, TriangleFormLeavesOtherTypesAlone) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    KRArray<int> corners = {1, 2, 3};
    KRArray<int> sources = {4};
    KRMeshTopoAlgo::generateNewTopoFromSeams_TriMesh(corners, sources, *grid, {edgeOf(*grid, 1, 4)}, nullptr);
    EXPECT_EQ(KRArray<int>({1, 2, 3}), corners);
    EXPECT_EQ(KRArray<int>({4}), sources);
}
