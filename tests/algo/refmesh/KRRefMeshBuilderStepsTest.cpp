/*
 * Tests the builder's steps one at a time on meshes small enough to work out by hand: the base
 * edge length and vertex budget, topology cleaning, densifying, the handling of flat triangles and
 * the extraction of feature curves. Helpers at the top measure the shortest edge, look for
 * repeated faces and check that curves follow mesh edges. Tests that need crease curves set
 * featureState and hardEdgesActive first, and those that follow curves through a change extract
 * them before the mesh or its maps are altered.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRRefMeshTestSupport.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/_SmallFaceBlocInfo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using KRDecimationTestSupport::makeTriangles;
using KRDecimationTestSupport::setHardEdges;
using KRDecimationTestSupport::setPolygroups;
using KRRefMeshTestSupport::edgeOf;
using KRRefMeshTestSupport::hardEdgeFlags;
using KRRefMeshTestSupport::makeCube;

// Walks the cache's edge list, where edge e has its two vertices at 2e and 2e + 1. A zero result
// means that two joined vertices coincide, and a mesh without edges gives 1e30.
float shortestEdge(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    float shortest = 1e30f;
    for (int e = 0; e < cache.numEdges; ++e) {
        shortest = std::min(
            shortest, mesh.getPositions()[cache.edges[2 * e]].distance(mesh.getPositions()[cache.edges[2 * e + 1]]));
    }
    return shortest;
}

// Sorting the vertices of a face removes its starting corner and direction, so (0, 1, 2) and (2,
// 1, 0) count as the same face. Sorting the faces then puts equal ones side by side, which
// adjacent_find needs.
bool hasDuplicatedFace(const KRMesh& mesh) {
    std::vector<std::vector<int>> faces;
    for (const KRArray<int>& face : KRMeshGeneratedSurfaces::faceVertexLists(mesh)) {
        faces.emplace_back(face.begin(), face.end());
        std::sort(faces.back().begin(), faces.back().end());
    }
    std::sort(faces.begin(), faces.end());
    return std::adjacent_find(faces.begin(), faces.end()) != faces.end();
}

// Every pair of consecutive vertices of every held curve is joined by an edge.
bool curvesRunAlongEdges(const KRRefMeshBuilder& builder, const KRMesh& mesh) {
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        // Starts at the second item, so a curve with fewer than two items passes.
        for (long long i = 1; i < curve.items.size(); ++i) {
            if (edgeOf(mesh, curve.items[i - 1].index, curve.items[i].index) < 0) {
                return false;
            }
        }
    }
    return true;
}

// The cube of side 2 with one polygroup per side and hard cube edges.
std::unique_ptr<KRMesh> makeFeatureCube(int n, bool withHardEdges) {
    KRArray<int> side;
    auto cube = makeCube(n, 2.0f, &side);
    KRRefMeshTestSupport::setSidePolygroups(*cube, side);
    if (withHardEdges) {
        KRRefMeshTestSupport::setSideHardEdges(*cube, side);
    }
    return cube;
}

}  // namespace

TEST(KRRefMeshBuilderBaseTELTest, TheLengthComesFromTheSettingOrTheAreaPerQuad) {
    // A flat grid of area 100.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(10, 10, 1.0f);
    // Each row gives the inputs and the values left in the two in-out arguments. A length already
    // set is kept, then the user's length is taken, and after that comes the square root of area
    // over quads: sqrt(100 / 4) = 5, or sqrt(400 / 4) = 10 with the cached area. A positive count
    // is used as it is here; 4 is not raised to 3000.
    const struct {
        float tel;
        float targetEdgeLength;
        int quadCount;
        float cachedArea;
        float expectedTel;
        float expectedArea;
    } cases[] = {
        {2.0f, -1.0f, 4, -1.0f, 2.0f, -1.0f},                           // already set: unchanged
        {0.0f, 0.5f, 4, -1.0f, 0.5f, -1.0f},                            // the user's length, nothing measured
        {0.0f, -1.0f, 4, -1.0f, 5.0f, 100.0f},                          // the area is measured and cached
        {0.0f, -1.0f, 4, 400.0f, 10.0f, 400.0f},                        // a cached area is not measured again
        {0.0f, -1.0f, 0, -1.0f, std::sqrt(100.0f / 3000.0f), 100.0f},   // no quad target: the 3000 floor
        {0.0f, -1.0f, -7, -1.0f, std::sqrt(100.0f / 3000.0f), 100.0f},  // likewise, never a division by 0
    };
    for (const auto& c : cases) {
        // Fresh copies for each row, since updateBaseTEL writes to both and a length left from one
        // row would stop the next from being computed.
        float tel = c.tel;
        float area = c.cachedArea;
        KRRefMeshBuilder::updateBaseTEL(tel, false, false, false, c.quadCount, c.targetEdgeLength, grid.get(), area, 0);
        EXPECT_FLOAT_EQ(c.expectedTel, tel) << "quads " << c.quadCount << " length " << c.targetEdgeLength;
        EXPECT_FLOAT_EQ(c.expectedArea, area) << "quads " << c.quadCount << " length " << c.targetEdgeLength;
        EXPECT_TRUE(std::isfinite(tel));
    }
    // Pairs of the count asked and the count used: 2000 is raised to 3000, 5000 passes through,
    // and the two larger ones are reduced.
    const int quads[][2] = {{2000, 3000}, {5000, 5000}, {11500, 10000}, {20000, 12000}};
    for (const auto& q : quads) {
        EXPECT_EQ(q[1], KRRefMeshBuilder::reducedQuadCountForLargeMeshes(q[0])) << q[0];
    }
}

TEST(KRRefMeshBuilderBaseTELTest, TheWorkingBudgetFollowsTheQuadsBetweenItsFloorAndCeiling) {
    // The product is rounded, not the quad count: 20000.4 x 1.6 = 32000.64 gives 32001, while
    // rounding the quads first would give 32000. NaN and infinity have to be caught before the
    // conversion, because casting them to int is undefined in C++.
    const struct {
        double quads;
        int expected;
    } cases[] = {
        {5000.0, 8000},                                     // 1.6 x 5000 meets the floor
        {20000.0, 32000},                                   // 1.6 per quad
        {20000.4, 32001},                                   // rounded
        {100.0, 8000},                                      // the floor
        {40000.0, 50000},                                   // the ceiling
        {0.0, 50000},                                       // nothing asked: the ceiling
        {-3.0, 50000},                                      // likewise
        {std::numeric_limits<double>::quiet_NaN(), 50000},  // likewise
        {std::numeric_limits<double>::infinity(), 50000},   // likewise
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, KRRefMeshBuilder::workingVertexBudgetFor(c.quads, 1.6f, 8000, 50000)) << c.quads;
    }
    // A ceiling below the floor wins.
    EXPECT_EQ(1000, KRRefMeshBuilder::workingVertexBudgetFor(10.0, 1.6f, 8000, 1000));

    // On a grid of area 100: the quads the base length asks of the area,
    // whether the length comes from the quad count or from the setting.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(10, 10, 1.0f);
    KRRefMeshBuilder builder;
    // Lowers the floor so that the small budgets below are not hidden by it. Length 1 asks for 100
    // / 1 = 100 quads and gives 160; length sqrt(10) asks for 100 / 10 = 10 quads and gives 16.
    builder.minWorkingVertexCount = 10;
    EXPECT_EQ(160, builder.workingVertexBudgetOf(*grid, 1.0f));
    EXPECT_EQ(16, builder.workingVertexBudgetOf(*grid, std::sqrt(10.0f)));
    EXPECT_FLOAT_EQ(-1.0f, builder.meshArea) << "the area is measured without filling the cache";
    builder.meshArea = 400.0f;
    EXPECT_EQ(640, builder.workingVertexBudgetOf(*grid, 1.0f)) << "a cached area is used";
    // A zero length yields no usable quad count, so the ceiling applies.
    EXPECT_EQ(50000, builder.workingVertexBudgetOf(*grid, 0.0f));
}

TEST(KRRefMeshBuilderBaseTELTest, FrozenBordersGiveTheBorderSpacing) {
    // Border edges of length 1 all round the grid.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(6, 6, 1.0f);
    float tel = 0.0f;
    float area = -1.0f;
    // With the first flag set, the border's edge length overrides both the user's 0.25 and the 100
    // quads, and the area is left unmeasured at -1.
    KRRefMeshBuilder::updateBaseTEL(tel, true, false, false, 100, 0.25f, grid.get(), area, 0);
    EXPECT_FLOAT_EQ(1.0f, tel);
    EXPECT_FLOAT_EQ(-1.0f, area);
}

TEST(KRRefMeshBuilderBaseTELTest, TheDecimationThreadLimitIsTheBuildersBoundedByTheRemeshers) {
    // Builder limit, remesher limit and expected result. A builder value of -1 or a remesher value
    // of 0 sets no limit, and with two limits the smaller wins: 12 and 8 give 8.
    const int cases[][3] = {{-1, 8, 8}, {4, 8, 4}, {-1, 0, -1}, {6, 0, 6}, {12, 8, 8}};
    for (const auto& c : cases) {
        // Declared before the builder, which holds a pointer to it, so that it is destroyed after
        // the builder.
        KRAutoRetopoAlgo algo;
        KRRefMeshBuilder builder;
        builder.maxThreadCount = c[0];
        EXPECT_EQ(c[0], __getMaxThreadCount(builder)) << "no remesher bound";
        builder.retopoAlgo = &algo;
        algo.maxThreadCount = c[1];
        EXPECT_EQ(c[2], __getMaxThreadCount(builder)) << c[0] << " and " << c[1];
    }
}

TEST(KRRefMeshBuilderCleanUpTest, DuplicatedFacesAndNullEdgesAreRemovedAndTheMeshStaysClosed) {
    auto cube = makeCube(4, 2.0f, nullptr);
    KRArray<KRVec3f> positions = cube->getVerticesArray();
    KRArray<int> corners = cube->getCornerIndices();
    // Face 0 again, and face 1 again with its cycle reversed.
    for (const int k : {0, 1, 2}) {
        // Appending faces at the end keeps the corner positions of faces 0 and 1, which the lines
        // below still read.
        corners.push_back(corners[k]);
    }
    for (const int k : {5, 4, 3}) {
        corners.push_back(corners[k]);
    }
    // A vertex moved onto a neighbour: a zero-length edge and two faces
    // without area.
    const int moved = corners[4];
    // Corners 3 and 4 belong to face 1, so the edge between them shrinks to nothing while the
    // connectivity stays as it was.
    positions[moved] = positions[corners[3]];
    auto mesh = makeTriangles(positions, corners);
    // Confirms that both defects are in the mesh before cleaning; otherwise the checks afterwards
    // would pass without proving anything.
    ASSERT_TRUE(hasDuplicatedFace(*mesh));
    ASSERT_EQ(0.0f, shortestEdge(*mesh));

    KRRefMeshBuilder builder;
    builder.CLEAN_RefMesh_TOPOLOGY(*mesh, 0.0f, 0);
    EXPECT_EQ(kKRTriMeshType, mesh->getMeshType());
    EXPECT_FALSE(hasDuplicatedFace(*mesh));
    EXPECT_GT(shortestEdge(*mesh), 0.0f);
    // The repeated faces gave their edges extra neighbours, so a closed manifold shows that the
    // copies went without taking the originals along and that the collapsed edge left no hole.
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(*mesh));
    EXPECT_NEAR(24.0f, mesh->getMeshArea(), 1e-3f);
    EXPECT_GE(builder.topologyFixCount, 0);
}

TEST(KRRefMeshBuilderCleanUpTest, AQuadMeshLeavesAsTriangles) {
    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    KRRefMeshBuilder builder;
    // Triangulating is part of the cleaning: the nine quads come out as 18 triangles with the same
    // total area, although they had no defect to remove.
    builder.CLEAN_RefMesh_TOPOLOGY(*quads, 0.0f, 1);
    EXPECT_EQ(kKRTriMeshType, quads->getMeshType());
    EXPECT_EQ(18, quads->getNumFaces());
    EXPECT_NEAR(9.0f, quads->getMeshArea(), 1e-4f);
}

TEST(KRRefMeshBuilderDensifyTest, ACoarseCubeIsSplitToTheBaseLengthAndItsCreaseCurvesFollow) {
    auto cube = makeFeatureCube(1, true);
    KRRefMeshBuilder builder;
    builder.targetEdgeLength = 0.5f;
    builder.featureState = 0;
    builder.hardEdgesActive = true;
    // The curves must exist before the mesh is densified, because densifyRefMesh carries held
    // curves along with the splits.
    builder.convertECMapToCurves(*cube);
    ASSERT_EQ(12, builder.extractedCurves.size());

    builder.densifyRefMesh(*cube, builder.densifyIterations, -1.0f);
    EXPECT_GT(builder.densifySplitCount, 0);
    // Cube edges start at length 2 and the diagonals at about 2.83, so both kinds have to be split
    // to come under 0.75.
    EXPECT_LE(KRRefMeshTestSupport::maxEdgeLength(*cube), 0.5f * 1.5f);
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(*cube));
    EXPECT_NEAR(24.0f, cube->getMeshArea(), 1e-3f);
    // The crease curves now run through the split points of the cube edges.
    EXPECT_EQ(12, builder.extractedCurves.size());
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        // A cube edge of length 2 in pieces of at most 0.75 needs three pieces, hence at least
        // four points.
        EXPECT_GE(curve.items.size(), 4);
    }
    EXPECT_TRUE(curvesRunAlongEdges(builder, *cube));
}

TEST(KRRefMeshBuilderDensifyTest, NoIterationsLeaveTheMeshAndTheCountAlone) {
    auto cube = makeFeatureCube(1, false);
    KRRefMeshBuilder builder;
    builder.targetEdgeLength = 0.5f;
    builder.densifyRefMesh(*cube, 0, -1.0f);
    EXPECT_EQ(8, cube->getNumVertices());
    // The count keeps its initial -1, which tells a pass that did not run from one that ran and
    // split nothing.
    EXPECT_EQ(-1, builder.densifySplitCount);
}

TEST(KRRefMeshBuilderFlatTrianglesTest, SliversAreFlippedExceptAcrossACrease) {
    // Two separate thin diamonds (A, B, C) + (B, A, D) with the long diagonal
    // AB shared; the second one's diagonal is a crease.
    KRArray<KRVec3f> positions;
    // The diamonds lie 5 apart and share no vertex, so what happens to one cannot affect the
    // other. The first uses vertices 0 to 3 and the second 4 to 7, each in the order A, B, C, D.
    KRArray<int> corners;
    for (int k = 0; k < 2; ++k) {
        const float x = 5.0f * static_cast<float>(k);
        const int a = positions.size();
        positions.push_back(KRVec3f(x, 0, 0));
        positions.push_back(KRVec3f(x + 2.0f, 0, 0));
        positions.push_back(KRVec3f(x + 1.0f, 0.3f, 0));
        positions.push_back(KRVec3f(x + 1.0f, -0.3f, 0));
        for (const int c : {0, 1, 2, 1, 0, 3}) {
            corners.push_back(a + c);
        }
    }
    auto mesh = makeTriangles(positions, corners);
    setHardEdges(*mesh, {{4, 5}});
    KRRefMeshBuilder builder;
    builder.featureState = 0;
    builder.hardEdgesActive = true;
    builder.FIX_FLAT_TRIANGLES(*mesh);

    // The flip replaces the diagonal of length 2 by C-D of length 0.6, which turns two slivers
    // into two well-shaped triangles.
    EXPECT_EQ(-1, edgeOf(*mesh, 0, 1)) << "the free diagonal is flipped";
    EXPECT_GE(edgeOf(*mesh, 2, 3), 0);
    EXPECT_GE(edgeOf(*mesh, 4, 5), 0) << "the crease is never flipped";
    EXPECT_EQ(-1, edgeOf(*mesh, 6, 7));
    for (int v = 0; v < positions.size(); ++v) {
        EXPECT_EQ(positions[v], mesh->getPositions()[v]) << "border vertices are locked: " << v;
    }
}

TEST(KRRefMeshBuilderFlatTrianglesTest, TheLongestEdgeIsTheFlatDirection) {
    const KRArray<int> corners = {0, 1, 2};
    KRArray<KRVec3f> right = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0)};
    KRVec3f dir;
    getFlatTriDir(dir, 0, corners, KRStaticArray<KRVec3f>(right));
    // The sides measure 2, sqrt(5) and 1, so the edge from vertex 1 to vertex 2 wins: (0, 1) - (2,
    // 0) = (-2, 1). The result keeps the edge's length and is not normalised.
    EXPECT_EQ(KRVec3f(-2, 1, 0), dir);
    const float h = std::sqrt(3.0f) / 2.0f;
    KRArray<KRVec3f> equilateral = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, h, 0)};
    getFlatTriDir(dir, 0, corners, KRStaticArray<KRVec3f>(equilateral));
    // Edges 1-2 and 2-0 both span 0.5 by h and so tie exactly; the later one is expected, and a
    // change in how ties are broken would show here.
    EXPECT_EQ(equilateral[0] - equilateral[2], dir);
}

// A sliver u = (0, 1, 2) along the x axis; V below its long edge 0-1, S1 and
// S2 above its short edges 2-1 and 0-2. Polygroups per case; every edge of u
// is hard.
TEST(KRRefMeshBuilderBorderRepairTest, ASliverTakesTheGroupItsNeighboursAgreeOnButNeedsAFaceAcrossForTheRest) {
    // Vertex 2 lies 0.001 above an edge of length 2, which makes u almost flat, while the faces
    // around it have ordinary shapes.
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 0.001f, 0), KRVec3f(1, -1, 0),
                                        KRVec3f(1, 1, 0)};
    const struct {
        bool withV;
        int s1;
        int s2;
        int expected;
        const char* what;
    } cases[] = {
        {true, 1, 1, 1, "S1 and S2 agree"},
        {false, 1, 1, 1, "S1 and S2 agree, no face across the long edge"},
        {true, 1, 2, 1, "S1 and S2 differ: V (group 1) agrees with S1"},
        {false, 1, 2, 0, "S1 and S2 differ and there is no V: left unchanged"},
    };
    for (const auto& c : cases) {
        // Face 0 is u, face 1 is S1 and face 2 is S2; V is appended as face 3 when the case has
        // one. The groups follow the same order, and u starts in group 0, which no neighbour uses.
        KRArray<int> corners = {0, 1, 2, 2, 1, 4, 0, 2, 4};
        KRArray<int> groups = {0, c.s1, c.s2};
        if (c.withV) {
            for (const int v : {1, 0, 3}) {
                corners.push_back(v);
            }
            groups.push_back(1);
        }
        auto mesh = makeTriangles(positions, corners);
        setPolygroups(*mesh, groups);
        setHardEdges(*mesh, {{0, 1}, {1, 2}, {2, 0}});
        KRRefMeshBuilder builder;
        builder.fix_Bad_PG_EC_NewJune17_onFlatTri(*mesh, 1.0f);
        // An unmeasured length (-1) makes no triangle flat.
        auto unmeasured = makeTriangles(positions, corners);
        setPolygroups(*unmeasured, groups);
        builder.fix_Bad_PG_EC_NewJune17_onFlatTri(*unmeasured, -1.0f);
        // Group 0 is the value u started with, so it shows that the sliver was left alone even
        // where its neighbours agree.
        EXPECT_EQ(0, (*unmeasured->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId))[0]) << c.what;

        const KRArray<int>& after = *mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        EXPECT_EQ(c.expected, after[0]) << c.what;
        const KRBoolArray hard = hardEdgeFlags(*mesh);
        ASSERT_FALSE(hard.empty()) << c.what;
        // Taking the agreed group of S1 and S2 clears the two short edges;
        // taking V's clears the edge shared with V.
        const bool fromSides = c.expected != 0 && c.s1 == c.s2;
        const bool fromV = c.expected != 0 && !fromSides;
        // In the third case u joins group 1 through V, and its edge with S1 stays hard although S1
        // is in group 1 too: the edge of the deciding neighbour is the one that is cleared.
        EXPECT_EQ(!fromSides, hard.getBit(edgeOf(*mesh, 1, 2))) << c.what;
        EXPECT_EQ(!fromSides, hard.getBit(edgeOf(*mesh, 0, 2))) << c.what;
        EXPECT_EQ(!fromV, hard.getBit(edgeOf(*mesh, 0, 1))) << c.what;
    }
}

TEST(KRRefMeshBuilderFeatureCurvesTest, ACubeWithAGroupPerSideHasSixGroupsAndTwelveCreaseCurves) {
    const int n = 3;
    auto cube = makeFeatureCube(n, true);
    KRArray<float> faceGroupArea;
    KRArray<float> groupArea;
    KRArrayByBlocs<int> groupFaces;
    KRArray<int> faceGroup;
    KRBoolArray borders;
    calcGroupsArea(faceGroupArea, groupArea, groupFaces, faceGroup, borders, *cube);
    ASSERT_EQ(6, groupArea.size());
    for (const float area : groupArea) {
        EXPECT_NEAR(4.0f, area, 1e-4f);
    }
    // Each of the 12 cube edges is made of n mesh edges, so n = 3 gives 36. The diagonals and grid
    // lines inside a side separate faces of the same group and are not set.
    EXPECT_EQ(12 * n, borders.getNumberOfBitSet());

    KRRefMeshBuilder builder;
    builder.featureState = 0;
    builder.hardEdgesActive = true;
    KRBoolArray vertexFlags;
    KRBoolArray edgeFlags;
    builder.extract_PGBorders_EdgeCrease_AsCurves(*cube, vertexFlags, edgeFlags);
    // The cube edges are hard and polygroup borders at once, yet they give 12 curves and not 24,
    // and those carry the crease flag alone.
    ASSERT_EQ(12, builder.extractedCurves.size());
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        EXPECT_EQ(KRRefMeshExtractedCurve::kCreaseFlag, curve.flags);
        // A run of n edges has n + 1 vertices, with both cube corners included.
        EXPECT_EQ(n + 1, curve.items.size());
    }
    EXPECT_TRUE(curvesRunAlongEdges(builder, *cube));
    EXPECT_EQ(12 * n, edgeFlags.getNumberOfBitSet());
    // Vertices inside the cube edges belong to one curve, and the 8 corners are shared by three
    // but take one bit each: 12 x 2 + 8 = 32 for n = 3.
    EXPECT_EQ(12 * (n - 1) + 8, vertexFlags.getNumberOfBitSet());

    // Without hard edges the polygroup borders make the same twelve curves.
    auto plain = makeFeatureCube(n, false);
    KRRefMeshBuilder borderOnly;
    // Passes the same two flag arrays as the first extraction; the builder is new and keeps its
    // default feature settings.
    borderOnly.extract_PGBorders_EdgeCrease_AsCurves(*plain, vertexFlags, edgeFlags);
    ASSERT_EQ(12, borderOnly.extractedCurves.size());
    for (const KRRefMeshExtractedCurve& curve : borderOnly.extractedCurves) {
        EXPECT_EQ(KRRefMeshExtractedCurve::kPolygroupBorderFlag, curve.flags);
    }
}

TEST(KRRefMeshBuilderFeatureCurvesTest, OriginalVertexIndicesOutsideTheNumberingAreDropped) {
    auto cube = makeFeatureCube(2, true);
    KRRefMeshBuilder builder;
    builder.featureState = 0;
    builder.hardEdgesActive = true;
    builder.convertECMapToCurves(*cube);
    ASSERT_EQ(12, builder.extractedCurves.size());
    const int count = cube->getNumVertices();
    // The size of the numbering that the curve items refer to, and so the upper bound for a usable
    // original index.
    ASSERT_EQ(count, builder.curvesVertexCount);
    // A map that names vertices of no numbering, and curve items beyond it.
    KRArray<int> origins(count);
    for (int v = 0; v < count; ++v) {
        // Multiples of 3 get an unusable origin, below the range for even vertices and above it
        // for odd ones: vertex 6 gets -4 and vertex 9 gets count + 1000. The others map to
        // themselves.
        origins[v] = v % 3 == 0 ? (v % 2 == 0 ? -4 : count + 1000) : v;
    }
    cube->getMeshMapsForModif().easySwapMap<int>(KRRefMeshBuilder::s_extCrvOrigVtxIndMapId, origins, 2, nullptr);
    // An item and its point are added together, because the two arrays of a curve run in parallel.
    builder.extractedCurves[0].items.push_back(KRTopoItem{kKRTopoItemVertex, count + 77});
    builder.extractedCurves[0].points.push_back(KRVec3f());
    KRBoolArray flags;
    builder.updateExtractedCurves(*cube, KRRefMeshBuilder::kCurveRemap, &flags);
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        EXPECT_EQ(curve.points.size(), curve.items.size());
        for (const KRTopoItem& item : curve.items) {
            // Origins outside the numbering match no curve item, so curve vertices that are
            // multiples of 3 have no successor and must be gone, along with the item added beyond
            // the count. Survivors keep their index, since their origin is themselves.
            EXPECT_TRUE(item.index >= 0 && item.index < count && item.index % 3 != 0) << item.index;
        }
    }
}
