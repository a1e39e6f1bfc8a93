#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A part whose mesh is a 4 x 4 triangle grid of unit squares.
struct GridPart {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part{&algo};
    KRRefMeshBuilder builder;

    explicit GridPart(std::unique_ptr<KRMesh> mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f)) {
        part.inputRefMesh = mesh.release();
    }
    KRMesh& mesh() { return *part.inputRefMesh; }

    // A curve of the given kind made of one contiguous curve per polyline,
    // already converted on the part mesh.
    KRAutoRetopoCurv& addCurve(int type, const KRArray<KRArray<KRVec3f>>& polylines) {
        KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
        curve->curve.type = type;
        KRCutMeshCurvesCache& cache = curve->inputMeshCache;
        for (const KRArray<KRVec3f>& polyline : polylines) {
            KRCurvOnMeshAlgo::ProjectOptions options{true, true, 1e-6f, true};
            KRCurvOnMesh projected;
            KRCurvOnMeshAlgo::projectCurveOnMesh(projected, polyline, KRArray<int>(), mesh(), options);
            KRCurvOnMeshAlgo convert;
            convert.setMesh(&mesh());
            convert.setSnapDist3DFromBBox(1e-6f, 1e-8f);
            KRArray<KRContiguousCurvOnMesh> pieces;
            convert.convertToContiguousCurves(pieces, projected);
            for (KRContiguousCurvOnMesh& piece : pieces) {
                cache.contiguousCurves.push_back(piece);
            }
        }
        cache.contiguousCurvesValid = true;
        part.curves.push_back(curve);
        return *curve;
    }

    // A curve of the given kind whose output-mesh form runs through vertices.
    void addVertexCurve(int type, std::initializer_list<int> vertices) {
        KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
        curve->curve.type = type;
        for (int v : vertices) {
            curve->inputMeshCache.approxCurveOnOutputMesh.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
        }
        curve->inputMeshCache.approxCurveValid = true;
        part.curves.push_back(curve);
    }
};

KRArray<KRVec3f> line(const KRVec3f& a, const KRVec3f& b) { return KRArray<KRVec3f>{a, b}; }

// Vertex items only, each two neighbours joined by an edge of the mesh.
::testing::AssertionResult runsAlongEdges(const KRCurvOnMesh& curve, const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    if (curve.items.size() < 2 || curve.points.size() != curve.items.size()) {
        return ::testing::AssertionFailure() << curve.items.size() << " items";
    }
    for (long long i = 0; i < curve.items.size(); ++i) {
        const KRTopoItem& item = curve.items[i];
        if (item.type != kKRTopoItemVertex || curve.points[i] != mesh.getPositions()[item.index]) {
            return ::testing::AssertionFailure() << "item " << i << " is no vertex at its point";
        }
        if (i > 0 && KRMeshTopoCache::findEdgeFrom2Vertices(curve.items[i - 1].index, item.index, cache.edges,
                                                            cache.v2e) == -1) {
            return ::testing::AssertionFailure() << "items " << i - 1 << " and " << i << " not joined";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(CutRefMeshWithInterpolatingCurves, GuideAndDisabledCurvesLeaveThePartAlone) {
    GridPart grid;
    grid.addCurve(0, {line({0.0f, 1.5f, 0.0f}, {4.0f, 1.5f, 0.0f})});
    grid.addCurve(1, {line({0.0f, 2.5f, 0.0f}, {4.0f, 2.5f, 0.0f})}).curve.enabled = false;
    grid.part.curves.push_back(KRCountedPtr<KRAutoRetopoCurv>());
    EXPECT_EQ(grid.builder.cutRefMeshWithInterpolatingCurves(grid.part), 1);
    EXPECT_EQ(grid.mesh().getNumFaces(), 32);
    EXPECT_EQ(grid.mesh().getNumVertices(), 25);
    EXPECT_FALSE(grid.part.curves[0]->inputMeshCache.approxCurveValid);
    EXPECT_FALSE(grid.part.curves[1]->inputMeshCache.approxCurveValid);
}

TEST(CutRefMeshWithInterpolatingCurves, EachCurveRunsAlongTheCutMesh) {
    GridPart grid;
    grid.addCurve(1, {line({0.0f, 1.5f, 0.0f}, {4.0f, 1.5f, 0.0f})});
    grid.addCurve(2, {line({1.5f, 0.0f, 0.0f}, {2.6f, 4.0f, 0.0f})});
    EXPECT_EQ(grid.builder.cutRefMeshWithInterpolatingCurves(grid.part), 1);
    EXPECT_TRUE(validateConnectivity(grid.mesh()));
    EXPECT_GT(grid.mesh().getNumVertices(), 25);
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : grid.part.curves) {
        const KRCutMeshCurvesCache& cache = curve->inputMeshCache;
        EXPECT_TRUE(cache.approxCurveValid);
        EXPECT_EQ(cache.approxCurveOnOutputMesh.mesh, &grid.mesh());
        EXPECT_TRUE(runsAlongEdges(cache.approxCurveOnOutputMesh, grid.mesh()));
    }
}

TEST(CutRefMeshWithInterpolatingCurves, ChainsOfACurveInPiecesFollowEachOther) {
    GridPart grid;
    grid.addCurve(1, {line({0.0f, 1.5f, 0.0f}, {1.5f, 1.5f, 0.0f}), line({2.5f, 2.5f, 0.0f}, {4.0f, 2.5f, 0.0f})});
    ASSERT_EQ(grid.part.curves[0]->inputMeshCache.contiguousCurves.size(), 2);
    grid.builder.cutRefMeshWithInterpolatingCurves(grid.part);
    const KRCurvOnMesh& out = grid.part.curves[0]->inputMeshCache.approxCurveOnOutputMesh;
    ASSERT_GE(out.points.size(), 4);
    EXPECT_NEAR(out.points.front().x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.points.back().x, 4.0f, 1e-5f);
    // The first chain's points lie on y = 1.5, the second's on y = 2.5.
    const auto firstOfSecond =
        std::find_if(out.points.begin(), out.points.end(), [](const KRVec3f& p) { return p.y > 2.0f; });
    ASSERT_NE(firstOfSecond, out.points.end());
    EXPECT_TRUE(std::all_of(out.points.begin(), firstOfSecond, [](const KRVec3f& p) { return p.y == 1.5f; }));
    EXPECT_TRUE(std::all_of(firstOfSecond, out.points.end(), [](const KRVec3f& p) { return p.y == 2.5f; }));
}

TEST(DensifyAroundInterpConstraintIncompatibilities, ClosedMeshWithOneCurveAlongItsEdgesIsLeftAlone) {
    GridPart cube(KRMeshTestFixtures::makeTriangulatedCube());
    const KRMeshTopoCache& cache = *cube.mesh().getTopoCache(true);
    cube.addVertexCurve(1, {cache.edges[0], cache.edges[1]});
    EXPECT_FALSE(cube.builder.densifyAroundInterpConstraintIncompatibilities(cube.part));
    EXPECT_EQ(cube.mesh().getNumVertices(), 8);
}

TEST(DensifyAroundInterpConstraintIncompatibilities, WithoutConstraintsNothingChanges) {
    GridPart cube(KRMeshTestFixtures::makeTriangulatedCube());
    cube.builder.symAxis = "y";
    EXPECT_FALSE(cube.builder.densifyAroundInterpConstraintIncompatibilities(cube.part));
    EXPECT_EQ(cube.mesh().getNumFaces(), 12);
}

TEST(DensifyAroundInterpConstraintIncompatibilities, EdgeBetweenTwoCurvesIsSplitAndOnlyNewVerticesMove) {
    GridPart grid;
    // Two curves on the rows y = 1 and y = 2 inside the grid: the edges
    // between the rows join two curve vertices, and those next to the border
    // join a curve vertex to a border vertex.
    grid.addVertexCurve(1, {6, 7, 8});
    grid.addVertexCurve(2, {11, 12, 13});
    const KRArray<KRVec3f> before(grid.mesh().getPositions().begin(), grid.mesh().getPositions().end());
    EXPECT_TRUE(grid.builder.densifyAroundInterpConstraintIncompatibilities(grid.part));
    EXPECT_TRUE(validateConnectivity(grid.mesh()));
    const KRMesh& mesh = grid.mesh();
    ASSERT_GT(mesh.getNumVertices(), 25);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), mesh.getPositions().begin()));
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    // The vertical edge 7-12 between the curves is gone, split.
    EXPECT_EQ(KRMeshTopoCache::findEdgeFrom2Vertices(7, 12, cache.edges, cache.v2e), -1);
    EXPECT_EQ(KRMeshTopoCache::findEdgeFrom2Vertices(6, 1, cache.edges, cache.v2e), -1);
    // The curve edges themselves stay.
    EXPECT_NE(KRMeshTopoCache::findEdgeFrom2Vertices(6, 7, cache.edges, cache.v2e), -1);
}

TEST(DensifyAroundInterpConstraintIncompatibilities, TriangleEnclosedByConstraintsIsSplit) {
    // A closed curve round one triangle far from the border of a 6 x 6 grid:
    // one enclosed triangle. The grid's two corner diagonals that join two
    // border vertices are conflicts of their own: one vertex each.
    GridPart grid(KRMeshGeneratedSurfaces::makeTriangleGrid(6, 6, 1.0f));
    const int face = 2 * (2 * 6 + 2);
    const KRStaticArray<const int> corners = grid.mesh().getFaceVertices(face);
    const int a = corners[0];
    const int b = corners[1];
    const int c = corners[2];
    grid.addVertexCurve(1, {a, b, c, a});
    EXPECT_TRUE(grid.builder.densifyAroundInterpConstraintIncompatibilities(grid.part));
    EXPECT_TRUE(validateConnectivity(grid.mesh()));
    EXPECT_EQ(grid.mesh().getNumVertices(), 49 + 3);
    EXPECT_EQ(grid.mesh().getNumFaces(), 72 + 2 + 2 + 2);
    EXPECT_EQ(grid.mesh().getTopoCache(true)->findFaceFrom3Vertex(a, b, c), -1);
}

}  // namespace
