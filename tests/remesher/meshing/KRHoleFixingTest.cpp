#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A lattice of (columns + 1) x (rows + 1) points of the given cell size;
// vertex (i, j) is j * (columns + 1) + i. Cells for which keep answers false
// are left out (their vertices stay).
void setLattice(KRMesh& mesh, int columns, int rows, float cell, const std::function<bool(int, int)>& keep) {
    KRArray<KRVec3f> positions;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            positions.push_back(KRVec3f(cell * i, cell * j, 0.0f));
        }
    }
    auto v = [&](int i, int j) { return j * (columns + 1) + i; };
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            if (!keep(i, j)) {
                continue;
            }
            corners.push_back(v(i, j));
            corners.push_back(v(i + 1, j));
            corners.push_back(v(i + 1, j + 1));
            corners.push_back(v(i, j + 1));
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners);
}

float totalArea(const KRMesh& mesh) {
    float area = 0.0f;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        KRVec3f n;
        KRMiscMeshAlgo::calcFaceNormal_NotNormalized(n, KRStaticArray<const KRVec3f>(mesh.getPositions()),
                                                     mesh.getFaceVertices(f));
        area += 0.5f * n.z;
    }
    return area;
}

int boundaryLoopCount(const KRMesh& mesh) {
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    return charts.getTotalBoundaryLoopCount();
}

// Converts what the hole fixing added and counts the faces that are not quads.
int nonQuadsAfterConversion(KRMesh& mesh, bool pairOdd) {
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = pairOdd;
    algo.makeQuads();
    int others = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        others += mesh.getFaceSize(f) == 4 ? 0 : 1;
    }
    return others;
}

// A part whose result mesh is given directly; every output vertex stands on
// the reference vertex of the same index unless told otherwise.
class FinishingPart {
public:
    FinishingPart() : part(&algo) { algo.clearInputs(); }

    void setReference(const std::function<void(KRMesh&)>& build) {
        part.inputRefMesh = new KRMesh();
        build(*part.inputRefMesh);
        part.partMeshPositions = &part.inputRefMesh->getVerticesArray();
        part.partMeshTopoCache = part.inputRefMesh->getTopoCache(true);
    }

    void setResult(const std::function<void(KRMesh&)>& build) {
        build(part.resultMesh);
        const int n = part.resultMesh.getNumVertices();
        part.outVtxRefItems.resize(n);
        for (int v = 0; v < n; ++v) {
            part.outVtxRefItems[v] = KRTopoItem{kKRTopoItemVertex, v};
        }
        part.outVtxBorderFlags.assign(n, false);
        part.outVtxOpenFlags.assign(n, false);
        part.outVtxRefTriangle = KRArray<int>(n, -1);
        for (KRArray<int>& neighbours : part.outVtxDirNeighbours) {
            neighbours = KRArray<int>(n, -1);
        }
    }

    // Flags every vertex of the result's boundary loops for which pick
    // answers true.
    void flagBoundary(KRBoolArray& flags, const std::function<bool(const KRVec3f&)>& pick) {
        const KRMeshChartsCache& charts = *part.resultMesh.getChartsCache(true);
        charts.buildBoundaryLoopsSubCache();
        for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
            for (const int v : loops.items) {
                if (pick(part.resultMesh.getPositions()[v])) {
                    flags.setBit(v);
                }
            }
        }
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
};

bool onSquareBorder(const KRVec3f& p, float size) { return p.x == 0.0f || p.y == 0.0f || p.x == size || p.y == size; }

// ---- Border completion ----

TEST(KRBorderCompletion, VerticesNearABorderEdgeOfThePartBecomeBorderVerticesAtAnyScale) {
    for (const float scale : {1.0f, 1000.0f}) {
        FinishingPart test;
        // The part: one square; its bounding-box diagonal is scale * sqrt(2).
        test.setReference([&](KRMesh& m) {
            KRMeshTestFixtures::setMesh(
                m, {KRVec3f(0, 0, 0), KRVec3f(scale, 0, 0), KRVec3f(scale, scale, 0), KRVec3f(0, scale, 0)}, {0, 3, 6},
                {0, 1, 2, 0, 2, 3});
        });
        const float diagonal = scale * std::sqrt(2.0f);
        // The result: the square with two vertices along its bottom side, at
        // 0.5e-4 and 2e-4 diagonals from it.
        test.setResult([&](KRMesh& m) {
            KRMeshTestFixtures::setMesh(
                m,
                {KRVec3f(0, 0, 0), KRVec3f(scale, 0, 0), KRVec3f(scale, scale, 0), KRVec3f(0, scale, 0),
                 KRVec3f(0.3f * scale, 0.5e-4f * diagonal, 0), KRVec3f(0.6f * scale, -2e-4f * diagonal, 0)},
                {0, 6}, {0, 4, 5, 1, 2, 3});
        });
        for (int v = 0; v < 4; ++v) {
            test.part.outVtxBorderFlags.setBit(v);
        }
        test.part.outVtxRefItems[4] = KRTopoItem{kKRTopoItemFace, 0};
        test.part.outVtxRefItems[5] = KRTopoItem{kKRTopoItemFace, 0};
        EXPECT_EQ(test.algo.Meshing_B2_DissolveEdges_PartialRetopo(test.part), KRPartOutcome::kDone);
        EXPECT_TRUE(test.part.outVtxBorderFlags.getBit(4)) << scale;
        EXPECT_FALSE(test.part.outVtxBorderFlags.getBit(5)) << scale;
        // Outside freeze-border mode the faces stay.
        EXPECT_EQ(test.part.resultMesh.getNumFaces(), 1);
        EXPECT_EQ(test.part.resultMesh.getFaceSize(0), 6);
    }
}

TEST(KRBorderCompletion, AnchorsJoinedByAnInnerEdgeFlagNothing) {
    FinishingPart test;
    // The part's triangles 0 1 2 and 0 2 3: the edge 0-2 is inner.
    test.setReference([&](KRMesh& m) {
        KRMeshTestFixtures::setMesh(m, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
                                    {0, 3, 6}, {0, 1, 2, 0, 2, 3});
    });
    // A result triangle 0 4 2 whose vertex 4 lies on the diagonal.
    test.setResult([&](KRMesh& m) {
        KRMeshTestFixtures::setMesh(
            m, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(0.5f, 0.5f, 0)}, {0, 3},
            {0, 2, 4});
    });
    test.part.outVtxBorderFlags.setBit(0);
    test.part.outVtxBorderFlags.setBit(2);
    test.part.outVtxRefItems[4] = KRTopoItem{kKRTopoItemEdge, 0};
    test.algo.Meshing_B2_DissolveEdges_PartialRetopo(test.part);
    EXPECT_FALSE(test.part.outVtxBorderFlags.getBit(4));
}

// ---- Partial-remesh dissolve ----

struct DissolveCase {
    const char* name;
    KRTopoItem middleItem;
    bool unfrozenEdges;
    int expectedFaces;
};

class KRPartialDissolve : public ::testing::TestWithParam<DissolveCase> {};

TEST_P(KRPartialDissolve, BorderVertexOffTheFrozenVerticesLosesItsInnerEdges) {
    const DissolveCase& c = GetParam();
    FinishingPart test;
    test.setReference([&](KRMesh& m) { setLattice(m, 2, 1, 1.0f, [](int, int) { return true; }); });
    test.setResult([&](KRMesh& m) { setLattice(m, 2, 1, 1.0f, [](int, int) { return true; }); });
    static const unsigned char frozen[6] = {1, 1, 1, 1, 1, 1};
    test.part.fbVtxFlags = frozen;
    test.part.outVtxBorderFlags.assign(6, true);
    // The middle vertex of the bottom side, on edge 0 of the part.
    test.part.outVtxRefItems[1] = c.middleItem;
    if (c.unfrozenEdges) {
        test.part.hasUnfrozenEdges = true;
        test.part.unfrozenEdges.assign(test.part.inputRefMesh->getTopoCache(true)->numEdges, false);
        test.part.unfrozenEdges.setBit(c.middleItem.index);
    }
    test.algo.Meshing_B2_DissolveEdges_PartialRetopo(test.part);
    EXPECT_EQ(test.part.resultMesh.getNumFaces(), c.expectedFaces) << c.name;
    EXPECT_NEAR(totalArea(test.part.resultMesh), 2.0f, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Items, KRPartialDissolve,
                         ::testing::Values(DissolveCase{"onFace", KRTopoItem{kKRTopoItemFace, 0}, false, 1},
                                           DissolveCase{"onFrozenEdge", KRTopoItem{kKRTopoItemEdge, 0}, false, 1},
                                           DissolveCase{"onUnfrozenEdge", KRTopoItem{kKRTopoItemEdge, 0}, true, 2},
                                           DissolveCase{"onVertex", KRTopoItem{kKRTopoItemVertex, 1}, false, 2}),
                         [](const ::testing::TestParamInfo<DissolveCase>& test) { return test.param.name; });

// ---- Hole fixing ----

TEST(KRHoleFixing, MissingQuadIsClosedAndTheOpenBorderStays) {
    for (const int target : {0, 100}) {
        FinishingPart test;
        test.setReference([&](KRMesh& m) { setLattice(m, 3, 3, 1.0f, [](int, int) { return true; }); });
        test.setResult([&](KRMesh& m) { setLattice(m, 3, 3, 1.0f, [](int i, int j) { return i != 1 || j != 1; }); });
        test.part.targetQuadCount = target;
        test.flagBoundary(test.part.outVtxOpenFlags, [](const KRVec3f& p) { return onSquareBorder(p, 3.0f); });
        EXPECT_EQ(test.algo.Meshing_C_FixHoles(test.part), 0);
        EXPECT_EQ(test.part.resultMesh.getNumFaces(), 9);
        EXPECT_EQ(boundaryLoopCount(test.part.resultMesh), 1);
        EXPECT_NEAR(totalArea(test.part.resultMesh), 9.0f, 1e-5f);
        EXPECT_EQ(test.part.outVtxBorderFlags.size(), 0);
        EXPECT_EQ(nonQuadsAfterConversion(test.part.resultMesh, false), 0);
    }
}

// A ring of four quads around a thin diamond hole whose diagonal 4-6 is
// 0.04 long (squared 0.0016) and 5-7 is 1 long.
void setDiamondHole(KRMesh& m) {
    KRMeshTestFixtures::setMesh(m,
                                {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0), KRVec3f(0, 2, 0),
                                 KRVec3f(1, 0.98f, 0), KRVec3f(1.5f, 1, 0), KRVec3f(1, 1.02f, 0), KRVec3f(0.5f, 1, 0)},
                                {0, 4, 8, 12, 16}, {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7});
}

TEST(KRHoleFixing, ThinFourVertexHoleIsWeldedUnderTheLimitAndWithoutQuadTargetIsAQuad) {
    struct Case {
        int target;
        bool welded;
    };
    // Reference area 4: the limit is 4 / (target x 500), 0.008 for 1 quad
    // (welds 0.0016) and 0.0008 for 10 quads (does not). Without a quad
    // target there is no limit to derive: nothing is welded.
    for (const Case c : {Case{1, true}, Case{10, false}, Case{0, false}, Case{-1, false}}) {
        FinishingPart test;
        test.setReference([&](KRMesh& m) { setLattice(m, 2, 2, 1.0f, [](int, int) { return true; }); });
        test.setResult(setDiamondHole);
        test.part.targetQuadCount = c.target;
        test.flagBoundary(test.part.outVtxOpenFlags, [](const KRVec3f& p) { return onSquareBorder(p, 2.0f); });
        test.algo.Meshing_C_FixHoles(test.part);
        KRMesh& result = test.part.resultMesh;
        EXPECT_EQ(result.getNumFaces(), c.welded ? 4 : 5) << c.target;
        EXPECT_EQ(boundaryLoopCount(result), 1) << c.target;
        EXPECT_NEAR(totalArea(result), 4.0f, 1e-4f) << c.target;
    }
}

// A 3 x 2 part whose result misses the top middle cell: the boundary dips
// from the border to (1, 1) and (2, 1), which are neither border nor open
// vertices.
void setNotchedPart(FinishingPart& test) {
    test.setReference([&](KRMesh& m) { setLattice(m, 3, 2, 1.0f, [](int, int) { return true; }); });
    test.setResult([&](KRMesh& m) { setLattice(m, 3, 2, 1.0f, [](int i, int j) { return i != 1 || j != 1; }); });
    auto onPartBorder = [](const KRVec3f& p) { return p.x == 0 || p.y == 0 || p.x == 3 || p.y == 2; };
    test.flagBoundary(test.part.outVtxBorderFlags, onPartBorder);
    test.flagBoundary(test.part.outVtxOpenFlags, onPartBorder);
}

TEST(KRHoleFixing, NotchAlongTheBorderIsClosedInFollowBordersMode) {
    FinishingPart test;
    setNotchedPart(test);
    test.algo.followBorders = true;
    test.algo.Meshing_C_FixHoles(test.part);
    KRMesh& result = test.part.resultMesh;
    EXPECT_EQ(result.getNumFaces(), 6);
    EXPECT_NEAR(totalArea(result), 6.0f, 1e-5f);
    EXPECT_EQ(nonQuadsAfterConversion(result, false), 0);
}

TEST(KRHoleFixing, NotchIsLeftWithoutFollowBordersOrWithHoleFillingOff) {
    struct Case {
        bool followBorders;
        unsigned char fillInnerHoles;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        FinishingPart test;
        setNotchedPart(test);
        test.algo.followBorders = c.followBorders;
        test.algo.extractionOptions.fillInnerHoles = c.fillInnerHoles;
        test.algo.Meshing_C_FixHoles(test.part);
        EXPECT_EQ(test.part.resultMesh.getNumFaces(), 5) << c.followBorders;
    }
}

// A U-shaped part, 6 x 3 cells with a slot two cells wide and two deep
// between its arms; the result also misses the cells along the slot, and
// only the outer border is seen as border: the one notch stretch runs down
// one arm, around the slot and up the other, and its chord crosses the slot.
TEST(KRHoleFixing, NotchWhoseChordCrossesAGapOfThePartIsLeftOpen) {
    const auto slot = [](int i, int j) { return j >= 1 && (i == 2 || i == 3); };
    auto onOuterBorder = [](const KRVec3f& p) { return p.x == 0 || p.y == 0 || p.x == 6 || p.y == 3; };
    for (const float tel : {0.0f, 1.0f}) {
        FinishingPart run;
        run.setReference([&](KRMesh& m) { setLattice(m, 6, 3, 1.0f, [&](int i, int j) { return !slot(i, j); }); });
        run.setResult(
            [&](KRMesh& m) { setLattice(m, 6, 3, 1.0f, [](int i, int j) { return j == 0 || i == 0 || i == 5; }); });
        run.flagBoundary(run.part.outVtxBorderFlags, onOuterBorder);
        run.flagBoundary(run.part.outVtxOpenFlags, onOuterBorder);
        run.algo.followBorders = true;
        run.part.baseTEL = tel;
        run.algo.Meshing_C_FixHoles(run.part);
        // Without a target edge length nothing tells a gap from a notch: the
        // face is made as before.
        EXPECT_EQ(run.part.resultMesh.getNumFaces(), tel > 0.0f ? 10 : 11) << tel;
    }
}

// The part: 3 x 2 cells, its whole border frozen. The result covers the top
// row only; its bottom side (open vertices) leaves a gap of one row.
void setFrozenGapPart(FinishingPart& test, unsigned char* frozen) {
    test.setReference([&](KRMesh& m) { setLattice(m, 3, 2, 1.0f, [](int, int) { return true; }); });
    test.setResult([&](KRMesh& m) { setLattice(m, 3, 2, 1.0f, [](int, int j) { return j == 1; }); });
    for (int v = 0; v < 12; ++v) {
        const KRVec3f& p = test.part.inputRefMesh->getPositions()[v];
        frozen[v] = (p.x == 0 || p.y == 0 || p.x == 3 || p.y == 2) ? 1 : 0;
    }
    test.part.fbVtxFlags = frozen;
    test.part.refVtxToOutVtx.resize(12);
    for (int v = 0; v < 12; ++v) {
        test.part.refVtxToOutVtx[v] = v;
    }
    test.flagBoundary(test.part.outVtxOpenFlags, [](const KRVec3f& p) { return p.y == 1; });
}

TEST(KRHoleFixing, GapAlongTheFrozenBorderIsClosedIntoQuads) {
    FinishingPart test;
    unsigned char frozen[12];
    setFrozenGapPart(test, frozen);
    test.algo.Meshing_C_FixHoles(test.part);
    KRMesh& result = test.part.resultMesh;
    EXPECT_EQ(boundaryLoopCount(result), 1);
    EXPECT_NEAR(totalArea(result), 6.0f, 1e-5f);
    EXPECT_EQ(nonQuadsAfterConversion(result, true), 0);
    EXPECT_NEAR(totalArea(result), 6.0f, 1e-5f);
}

TEST(KRHoleFixing, GapStretchesOnUnfrozenBorderEdgesStayOpen) {
    FinishingPart test;
    unsigned char frozen[12];
    setFrozenGapPart(test, frozen);
    // The bottom side's first and last edges may move: their ends are marked,
    // the arcs between adjacent marked vertices stay open and the rest of
    // the gap is one face that leaves out (1, 0) and (2, 0).
    const KRMeshTopoCache& topo = *test.part.inputRefMesh->getTopoCache(true);
    test.part.hasUnfrozenEdges = true;
    test.part.unfrozenEdges.assign(topo.numEdges, false);
    test.part.unfrozenEdges.setBit(KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, topo.edges, topo.v2e));
    test.part.unfrozenEdges.setBit(KRMeshTopoCache::findEdgeFrom2Vertices(2, 3, topo.edges, topo.v2e));
    const int faces = test.part.resultMesh.getNumFaces();
    test.algo.Meshing_C_FixHoles(test.part);
    KRMesh& result = test.part.resultMesh;
    ASSERT_EQ(result.getNumFaces(), faces + 1);
    const KRStaticArray<const int> gap = result.getFaceVertices(faces);
    EXPECT_EQ(gap.size(), 6);
    EXPECT_EQ(gap.find(1), -1);
    EXPECT_EQ(gap.find(2), -1);
    EXPECT_NEAR(totalArea(result), 6.0f, 1e-5f);
}

TEST(KRHoleFixing, ResultRunningAlongTheFrozenBorderGetsNoFace) {
    FinishingPart test;
    test.setReference([&](KRMesh& m) { setLattice(m, 2, 1, 1.0f, [](int, int) { return true; }); });
    test.setResult([&](KRMesh& m) { setLattice(m, 2, 1, 1.0f, [](int, int) { return true; }); });
    static const unsigned char frozen[6] = {1, 1, 1, 1, 1, 1};
    test.part.fbVtxFlags = frozen;
    test.part.refVtxToOutVtx = {0, 1, 2, 3, 4, 5};
    test.flagBoundary(test.part.outVtxOpenFlags, [](const KRVec3f&) { return true; });
    test.algo.Meshing_C_FixHoles(test.part);
    EXPECT_EQ(test.part.resultMesh.getNumFaces(), 2);
}

}  // namespace

namespace {

TEST(KRHoleFixing, NonManifoldEdgeEndsAreSplitAndInheritTheirSourceData) {
    FinishingPart test;
    test.setReference([&](KRMesh& m) { setLattice(m, 1, 1, 1.0f, [](int, int) { return true; }); });
    // Three quads sharing the edge 0-1, like the pages of a book.
    test.setResult([&](KRMesh& m) {
        KRMeshTestFixtures::setMesh(m,
                                    {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                     KRVec3f(1, 0, 1), KRVec3f(0, 0, 1), KRVec3f(1, -1, 0), KRVec3f(0, -1, 0)},
                                    {0, 4, 8, 12}, {0, 1, 2, 3, 1, 0, 5, 4, 0, 1, 6, 7});
    });
    // The border flags are released by the call: only the open flags and the
    // reference items can be read afterwards.
    test.part.outVtxOpenFlags.setBit(1);
    test.part.outVtxRefItems[1] = KRTopoItem{kKRTopoItemEdge, 3};
    test.algo.extractionOptions.fillInnerHoles = 0;
    test.algo.Meshing_C_FixHoles(test.part);
    const int count = test.part.resultMesh.getNumVertices();
    ASSERT_GT(count, 8);
    ASSERT_EQ(test.part.outVtxRefItems.size(), count);
    ASSERT_EQ(test.part.outVtxOpenFlags.size(), count);
    for (int v = 8; v < count; ++v) {
        const KRVec3f& p = test.part.resultMesh.getPositions()[v];
        const bool fromFirst = p == KRVec3f(0, 0, 0);
        EXPECT_TRUE(fromFirst || p == KRVec3f(1, 0, 0));
        EXPECT_EQ(test.part.outVtxRefItems[v].index, fromFirst ? 0 : 3);
        EXPECT_EQ(test.part.outVtxOpenFlags.getBit(v), !fromFirst);
        EXPECT_EQ(test.part.outVtxRefTriangle[v], -1);
        EXPECT_EQ(test.part.outVtxDirNeighbours[2][v], -1);
    }
    EXPECT_TRUE(test.part.resultMesh.checkTopoIntegrity(false, false, 0));
}

TEST(KRHoleFixing, EmptyResultIsLeftAsItIs) {
    FinishingPart test;
    test.setResult([](KRMesh&) {});
    EXPECT_EQ(test.algo.Meshing_B2_DissolveEdges_PartialRetopo(test.part), KRPartOutcome::kDone);
    EXPECT_EQ(test.algo.Meshing_C_FixHoles(test.part), 0);
    EXPECT_EQ(test.part.resultMesh.getNumFaces(), 0);
}

}  // namespace
