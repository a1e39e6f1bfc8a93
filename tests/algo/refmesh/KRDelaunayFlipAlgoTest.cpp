/*
 * Checks edge flipping on small meshes, first through KRDelaunayFlipAlgo and then through
 * _doDelaunayEdgeFlip, which also decides whether another pass is wanted. An edge becomes a
 * candidate through a small corner, an explicit list or, after a densification, a sharp fold
 * between new vertices. Protected edges, borders and non-convex quads hold a flip back. Edges are
 * looked up again by their end vertices afterwards, since a flip replaces one edge with another.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRRefMeshTestSupport.h"
#include "algo/refmesh/KRDelaunayFlipAlgo.h"
#include "algo/refmesh/_DelaunayEdgeFlipData.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using KRDecimationTestSupport::makeTriangles;
using KRRefMeshTestSupport::edgeOf;

// Two flat triangles over the long diagonal A-B of a thin rhombus: their
// corners at A and B are about 11 degrees; the short diagonal C-D is better.
std::unique_ptr<KRMesh> makeThinRhombus() {
    return makeTriangles({KRVec3f(0, 0, 0), KRVec3f(10, 0, 0), KRVec3f(5, 1, 0), KRVec3f(5, -1, 0)},
                         {0, 1, 2, 1, 0, 3});
}

// One cleared bit per edge of the topology cache, so the array matches the edge numbers that
// edgeOf returns for the same mesh.
KRBoolArray noProtectedEdge(const KRMesh& mesh) { return KRBoolArray(mesh.getTopoCache(true)->numEdges, false); }

}  // namespace

// A flipCount of -1 says that no pass ran, which differs from the 0 of a pass that ran and found
// nothing to flip.
TEST(KRDelaunayFlipAlgoTest, NoTriangleMeshChangesNothing) {
    KRDelaunayFlipAlgo noMesh;
    EXPECT_FALSE(noMesh.doEdgeFlipping());
    EXPECT_EQ(-1, noMesh.flipCount);

    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    KRDelaunayFlipAlgo algo;
    algo.setMesh(quads.get());
    EXPECT_FALSE(algo.doEdgeFlipping());
    EXPECT_EQ(-1, algo.flipCount);
}

TEST(KRDelaunayFlipAlgoTest, TheLongDiagonalOfAThinRhombusFlips) {
    auto mesh = makeThinRhombus();
    KRDelaunayFlipAlgo algo;
    algo.setMesh(mesh.get());
    algo.setNotFlipableEdgeFlags(noProtectedEdge(*mesh));
    ASSERT_TRUE(algo.doEdgeFlipping());
    EXPECT_EQ(1, algo.flipCount);
    // This is the angle before the flip: the corner at A has a rise of 1 over a run of 5.
    // Afterwards the corner there is twice as large, about 22.6 degrees.
    EXPECT_NEAR(std::atan(0.2f), algo.minCornerAngle, 1e-5f);
    EXPECT_EQ(-1, edgeOf(*mesh, 0, 1));
    EXPECT_NE(-1, edgeOf(*mesh, 2, 3));
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(*mesh));
}

TEST(KRDelaunayFlipAlgoTest, ProtectedBorderAndNonConvexEdgesDoNotFlip) {
    auto protectedMesh = makeThinRhombus();
    KRDelaunayFlipAlgo guarded;
    guarded.setMesh(protectedMesh.get());
    KRBoolArray flags = noProtectedEdge(*protectedMesh);
    flags.setBit(edgeOf(*protectedMesh, 0, 1));
    guarded.swapNotFlipableEdgeFlags(flags);
    ASSERT_TRUE(guarded.doEdgeFlipping());
    EXPECT_EQ(0, guarded.flipCount) << "the shared edge is protected; the others are borders";

    // D lies beyond the line A-C: the quad is not convex at C and flipping
    // A-B would fold a triangle over.
    auto dart = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(10, 0, 0), KRVec3f(9, 1, 0), KRVec3f(11, -0.2f, 0)},
                              {0, 1, 2, 1, 0, 3});
    // Going from C to D, y reaches 0 at x = 9 + 2 / 1.2, about 10.67, past B at x = 10. The new
    // diagonal would therefore leave the quad, and the edge stays despite its small corners.
    KRDelaunayFlipAlgo algo;
    algo.setMesh(dart.get());
    ASSERT_TRUE(algo.doEdgeFlipping());
    EXPECT_EQ(0, algo.flipCount);
    EXPECT_NE(-1, edgeOf(*dart, 0, 1));
}

// The grid has corners of 45 and 90 degrees only. Neither counts as small, so minCornerAngle keeps
// its start value FLT_MAX instead of becoming 45 degrees.
TEST(KRDelaunayFlipAlgoTest, WithoutSmallCornersNothingIsACandidate) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    KRDelaunayFlipAlgo algo;
    algo.setMesh(grid.get());
    ASSERT_TRUE(algo.doEdgeFlipping());
    EXPECT_EQ(0, algo.flipCount);
    EXPECT_EQ(FLT_MAX, algo.minCornerAngle);
    EXPECT_EQ(KRArray<int>({0, 0, 0}), algo.bucketCounts);
}

TEST(KRDelaunayFlipAlgoTest, AForcedEdgeFlipsAndProtectsItsNeighbours) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    // Vertices 0 1 2 / 3 4 5; the diagonal 0-4 and the edge 1-4 of its
    // triangle (0, 1, 4).
    const int forced = edgeOf(*grid, 0, 4);
    ASSERT_NE(-1, forced);
    KRDelaunayFlipAlgo algo;
    algo.setMesh(grid.get());
    // Neither edge has a small corner next to it, so only this list can make them flip. The order
    // matters: flipping 0-4 into 1-3 protects 1-4 before its turn comes.
    algo.edgesToFlip = {forced, edgeOf(*grid, 1, 4)};
    ASSERT_TRUE(algo.doEdgeFlipping());
    EXPECT_EQ(1, algo.flipCount) << "the first forced flip protects the edges of its triangles";
    EXPECT_NE(-1, edgeOf(*grid, 1, 3));
    EXPECT_NE(-1, edgeOf(*grid, 1, 4));

    auto protectedGrid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    KRDelaunayFlipAlgo refused;
    refused.setMesh(protectedGrid.get());
    KRBoolArray flags = noProtectedEdge(*protectedGrid);
    // The edge number found on the first grid holds here too, because both grids are built in the
    // same way and this one has not been changed. Protection wins over the forced list.
    flags.setBit(forced);
    refused.swapNotFlipableEdgeFlags(flags);
    refused.edgesToFlip = {forced};
    ASSERT_TRUE(refused.doEdgeFlipping());
    EXPECT_EQ(0, refused.flipCount);
}

// Each case starts from a new rhombus, so flipCount is 1 throughout and only the mode and the pass
// number can change mustRepeat.
TEST(KRDelaunayFlipAlgoTest, FlipPassesAskForMoreByModeAndPass) {
    struct Case {
        int mode;
        int pass;
        bool repeat;
    };
    // The rhombus flips once and is then free of slivers (smallest angle
    // above 1 degree): only the early passes of the pre-pass and the first
    // pass of the flat-triangle repair ask for another.
    for (const Case c :
         {Case{_DelaunayEdgeFlipData::kDensifyPrePass, 3, true}, Case{_DelaunayEdgeFlipData::kDensifyPrePass, 4, false},
          Case{_DelaunayEdgeFlipData::kFlatTriangleRepair, 0, true},
          Case{_DelaunayEdgeFlipData::kFlatTriangleRepair, 1, false},
          Case{_DelaunayEdgeFlipData::kDensifyFinalPass, 0, false}, Case{-1, 0, false}}) {
        auto mesh = makeThinRhombus();
        _DelaunayEdgeFlipData data;
        data.flipMode = c.mode;
        data.passIndex = c.pass;
        _doDelaunayEdgeFlip(*mesh, noProtectedEdge(*mesh), data);
        EXPECT_EQ(1, data.flipCount) << c.mode;
        EXPECT_EQ(c.repeat, data.mustRepeat) << "mode " << c.mode << " pass " << c.pass;
    }
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    _DelaunayEdgeFlipData nothing;
    nothing.flipMode = _DelaunayEdgeFlipData::kDensifyPrePass;
    _doDelaunayEdgeFlip(*grid, noProtectedEdge(*grid), nothing);
    EXPECT_EQ(0, nothing.flipCount);
    EXPECT_FALSE(nothing.mustRepeat) << "a pass that flips nothing never asks for another";
}

// The smallest corner of the roof is 45 degrees, so a flip can come only from the fold. The same
// mesh serves both runs, since the first one leaves it unchanged.
TEST(KRDelaunayFlipAlgoTest, AfterADensificationFoldedEdgesBetweenNewVerticesFlip) {
    // Two triangles folded back by about 130 degrees along the edge 1-2.
    auto roof = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 1, 0), KRVec3f(1, -1, 0), KRVec3f(0.3f, 0, 0.8f)},
                              {0, 2, 1, 1, 2, 3});
    const int fold = edgeOf(*roof, 1, 2);
    ASSERT_NE(-1, fold);
    _DelaunayEdgeFlipData outOfRange;
    outOfRange.flipMode = _DelaunayEdgeFlipData::kAfterDensifyIteration;
    // The range is half open: 3 to 4 holds vertex 3 alone, while 1 to 3 below holds vertices 1 and
    // 2, both ends of the fold.
    outOfRange.firstNewVertex = 3;
    outOfRange.endNewVertex = 4;
    _doDelaunayEdgeFlip(*roof, noProtectedEdge(*roof), outOfRange);
    EXPECT_EQ(0, outOfRange.flipCount) << "vertex 2 is not new: no forced flip, no small corner";

    _DelaunayEdgeFlipData inRange = outOfRange;
    inRange.firstNewVertex = 1;
    inRange.endNewVertex = 3;
    _doDelaunayEdgeFlip(*roof, noProtectedEdge(*roof), inRange);
    EXPECT_EQ(1, inRange.flipCount);
    // Even with a flip done, this mode does not ask for another pass.
    EXPECT_FALSE(inRange.mustRepeat);
    EXPECT_NE(-1, edgeOf(*roof, 0, 3));
}
