/*
 * Tests the sparse matrices behind Laplacian smoothing and the positions they produce. Weights are
 * computed on weightsMesh, which is the mesh itself when it is made of triangles and an internal
 * triangulation when it is made of quads; edge weights feed the Laplacian and smoothing matrices,
 * and smoothGeometry writes the new positions to a separate array. The tests check the structure
 * of the rows, weights worked out by hand, degenerate input, and the agreement of the matrix path
 * with plain neighbour means. Source meshes keep their positions, so they serve as the reference
 * afterwards.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRLaplacianSmoothing.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// One triangle with its right angle at vertex 0 and 45 degrees at 1 and 2,
// plus a vertex 3 that no face uses.
std::unique_ptr<KRMesh> makeRightTriangle() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(5, 5, 5)}, {0, 3},
                                {0, 1, 2}, kKRTriMeshType);
    return mesh;
}

// Adds up in the cell type itself, which lets the double matrix be held to a much tighter
// tolerance than the float one.
template <typename T>
T rowSum(const KRSparseVectorDyn<T>& row) {
    T sum = T(0);
    for (const auto& cell : row.cells) {
        sum += cell.value;
    }
    return sum;
}

template <typename T>
bool rowIsSorted(const KRSparseVectorDyn<T>& row) {
    for (long long k = 1; k < row.cells.size(); ++k) {
        // Equality fails too, so a column stored twice in a row is caught. A row with one cell
        // passes.
        if (row.cells[k - 1].index >= row.cells[k].index) {
            return false;
        }
    }
    return true;
}

// The neighbours of v in the topology's edges, as the mean of their positions.
KRVec3f neighbourMean(const KRMesh& mesh, int v) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRVec3f sum;
    for (const int e : cache.v2e.getBloc(v)) {
        const int a = cache.edges[2 * e];
        // Takes the end of the edge that is not v. The division below needs v to have at least one
        // edge.
        sum += mesh.getPositions()[a == v ? cache.edges[2 * e + 1] : a];
    }
    return sum / static_cast<float>(cache.v2e.getBlocSize(v));
}

}  // namespace

TEST(KRLaplacianSmoothingMatricesTest, RowsOfAQuadMeshFollowItsTriangulation) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    for (int formula : {0, 1}) {
        KRLaplacianSmoothing smoothing;
        smoothing.setMesh(grid.get());
        smoothing.setLaplacianFormula(formula);
        smoothing.updateTriMeshForMesh();
        // A quad mesh cannot carry the weights directly, so they refer to the internal copy: the
        // same 9 vertices, with 4 quads split into 8 triangles.
        ASSERT_EQ(&smoothing.triMesh, smoothing.weightsMesh);
        EXPECT_EQ(9, smoothing.triMesh.getNumVertices());
        EXPECT_EQ(8, smoothing.triMesh.getNumFaces());
        EXPECT_TRUE(validateConnectivity(smoothing.triMesh));

        smoothing.calcLaplacianMatrix();
        smoothing.calcLaplacianMatrix_Double();
        smoothing.calcLaplacianSmoothingMatrix();
        const KRSparseMatrixDyn<float>& laplacian = smoothing.laplacianMatrix;
        ASSERT_EQ(9, laplacian.lines.size());
        EXPECT_TRUE(laplacian.symmetric);
        EXPECT_FALSE(smoothing.smoothingMatrix.symmetric);
        long long offDiagonal = 0;
        for (int i = 0; i < 9; ++i) {
            // Each row also holds its diagonal cell, which is left out of the count.
            offDiagonal += laplacian.lines[i].cells.size() - 1;
            // A Laplacian row sums to 0, so equal positions give no displacement. A smoothing row
            // sums to 1, so the result is a weighted mean and a shift of the whole mesh is
            // preserved.
            EXPECT_NEAR(0.0f, rowSum(laplacian.lines[i]), 1e-5f) << formula << " row " << i;
            EXPECT_NEAR(0.0, rowSum(smoothing.laplacianMatrixDouble.lines[i]), 1e-12);
            EXPECT_NEAR(1.0f, rowSum(smoothing.smoothingMatrix.lines[i]), 1e-5f);
            EXPECT_TRUE(rowIsSorted(laplacian.lines[i]));
            EXPECT_TRUE(rowIsSorted(smoothing.smoothingMatrix.lines[i]));
        }
        // The 2 x 2 grid has 12 edges, plus 4 diagonals. Each edge gives a cell in the rows of
        // both its ends, 32 in all: the matrix stores both halves although it is marked symmetric.
        // The count is the same for both formulas, so it follows the edges, not the weights.
        EXPECT_EQ(2 * (12 + 4), offDiagonal) << "grid edges and one diagonal per quad";
    }
    EXPECT_EQ(kKRQuadMeshType, grid->getMeshType());
}

TEST(KRLaplacianSmoothingMatricesTest, CotangentWeightsOfARightTriangle) {
    auto mesh = makeRightTriangle();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    // Selects the mesh the weights are computed on, so it comes before the weight calculation.
    smoothing.updateTriMeshForMesh();
    ASSERT_EQ(mesh.get(), smoothing.weightsMesh);
    smoothing.calcCotanFormulaEdgeWeights();
    ASSERT_EQ(3, smoothing.edgeWeights.size());
    // An edge weighs half the cotangent of the angle facing it, summed over its triangles; here
    // there is one. cot 90 = 0 gives 0, and cot 45 = 1 gives 0.5.
    EXPECT_NEAR(0.0f, smoothing.edgeWeights[edgeOf(*mesh, 1, 2)], 1e-6f) << "opposite the right angle";
    EXPECT_NEAR(0.5f, smoothing.edgeWeights[edgeOf(*mesh, 0, 1)], 1e-6f);
    EXPECT_NEAR(0.5f, smoothing.edgeWeights[edgeOf(*mesh, 0, 2)], 1e-6f);

    KRArray<float> sums;
    smoothing.calcEdgeWeightSumOnVertices(sums);
    ASSERT_EQ(4, sums.size());
    // Vertex 0 joins the two edges of 0.5; vertex 1 has one of them and the edge of weight 0.
    // Vertex 3 has no edge, and its sum is exactly 0.
    EXPECT_NEAR(1.0f, sums[0], 1e-6f);
    EXPECT_NEAR(0.5f, sums[1], 1e-6f);
    EXPECT_EQ(0.0f, sums[3]);
}

TEST(KRLaplacianSmoothingMatricesTest, AZeroLengthSideWeighsItsOtherEdgesHeavily) {
    auto mesh = std::make_unique<KRMesh>();
    // Vertices 0 and 1 coincide, so the triangle has no area and a cotangent would divide by zero.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(0, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.updateTriMeshForMesh();
    smoothing.calcCotanFormulaEdgeWeights();
    // A fixed large value replaces the cotangent, and the half is applied as usual. What matters
    // for the matrices is that no weight becomes infinite or NaN, which the loop below checks.
    EXPECT_EQ(1e15f * 0.5f, smoothing.edgeWeights[edgeOf(*mesh, 1, 2)]);
    EXPECT_EQ(1e15f * 0.5f, smoothing.edgeWeights[edgeOf(*mesh, 0, 2)]);
    for (const float w : smoothing.edgeWeights) {
        EXPECT_TRUE(std::isfinite(w));
    }
}

TEST(KRLaplacianSmoothingMatricesTest, AnIsolatedVertexKeepsItsPlace) {
    auto mesh = makeRightTriangle();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.calcLaplacianSmoothingMatrix();
    smoothing.calcLaplacianMatrix();
    const auto& smoothingRow = smoothing.smoothingMatrix.lines[3].cells;
    ASSERT_EQ(1, smoothingRow.size());
    EXPECT_EQ(3, smoothingRow[0].index);
    // A lone 1 on the diagonal reproduces the old position. In the Laplacian the lone cell is 0,
    // so both rows keep the sums expected of connected vertices.
    EXPECT_EQ(1.0f, smoothingRow[0].value);
    const auto& laplacianRow = smoothing.laplacianMatrix.lines[3].cells;
    ASSERT_EQ(1, laplacianRow.size());
    EXPECT_EQ(0.0f, laplacianRow[0].value);

    KRArray<KRVec3f> out;
    smoothing.smoothGeometry(out);
    ASSERT_EQ(4, out.size());
    EXPECT_EQ(KRVec3f(5, 5, 5), out[3]);
    KRArray<KRVec3f> withStrengths;
    smoothing.smoothGeometry(withStrengths, KRArray<float>(4, 1.0f), nullptr);
    EXPECT_EQ(KRVec3f(5, 5, 5), withStrengths[3]);
}

TEST(KRLaplacianSmoothingMatricesTest, UniformMatrixSmoothingMovesToTheNeighbourMean) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    KRArray<KRVec3f> moved(grid->getPositions().begin(), grid->getPositions().end());
    // Vertex 5 is row 1, column 1 of a grid with 4 vertices a row, so it is an inner one.
    moved[5] += KRVec3f(0.3f, -0.2f, 0.4f);
    grid->swapVertices(moved);

    // Formula 0 with a mesh: the uniform smoothing itself.
    KRLaplacianSmoothing uniform;
    uniform.setMesh(grid.get());
    uniform.setLaplacianFormula(0);
    KRArray<KRVec3f> expected;
    uniform.smoothGeometry_Mesh_Uniform(expected, KRArray<float>(), nullptr, false);
    KRArray<KRVec3f> out;
    uniform.smoothGeometry(out);
    EXPECT_EQ(expected, out);

    // The matrix path with uniform weights gives the same means.
    KRLaplacianSmoothing matrix;
    // Sets weightsMesh but no mesh, which keeps smoothGeometry from taking the direct uniform
    // route used above. The means are then equal up to rounding, not bit for bit, hence the
    // tolerance.
    matrix.weightsMesh = grid.get();
    matrix.setLaplacianFormula(0);
    KRArray<KRVec3f> byMatrix;
    matrix.smoothGeometry(byMatrix);
    ASSERT_EQ(16, byMatrix.size());
    for (int v = 0; v < 16; ++v) {
        EXPECT_LT(neighbourMean(*grid, v).distance(byMatrix[v]), 1e-5f) << v;
    }
}

TEST(KRLaplacianSmoothingMatricesTest, BorderVerticesAndUnlistedVerticesStay) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    KRArray<KRVec3f> moved(grid->getPositions().begin(), grid->getPositions().end());
    moved[5].z = 1.0f;
    // The corner is lifted as well, so that staying fixed differs visibly from being smoothed down
    // to its flat neighbours.
    moved[0].z = 1.0f;
    grid->swapVertices(moved);
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(grid.get());
    smoothing.keepBorderVerticesFixed = true;
    smoothing.iterationCount = 3;
    KRArray<KRVec3f> out;
    smoothing.smoothGeometry(out);
    EXPECT_EQ(grid->getPositions()[0], out[0]);
    EXPECT_LT(out[5].z, 1.0f);
    EXPECT_GT(out[6].z, 0.0f) << "inner neighbour pulled up";

    // With a list, vertices outside it keep their exact positions even though they are given full
    // strength; vertex 6, pulled up in the run before, now stays.
    const KRArray<int> listed = {5};
    KRArray<KRVec3f> onlyListed;
    smoothing.smoothGeometry(onlyListed, KRArray<float>(16, 1.0f), &listed);
    EXPECT_LT(onlyListed[5].z, 1.0f);
    for (int v = 0; v < 16; ++v) {
        if (v != 5) {
            EXPECT_EQ(grid->getPositions()[v], onlyListed[v]) << v;
        }
    }
    EXPECT_TRUE(validateConnectivity(*grid));
}
