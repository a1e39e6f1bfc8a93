#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingFoldRepair.h"
#include "remesher/meshing/KRMeshingOrientation.h"
#include "remesher/meshing/KRMeshingResultCheck.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCells = 4;

int latticeVertex(int i, int j) { return j * (kCells + 1) + i; }

// The result a local fold of the UVs traces on the flat square [0, 4]^2: a
// lattice of unit quads whose vertex (i, j) stands at the given point. The
// part mesh under it is the square as two triangles.
class FoldedResult {
public:
    explicit FoldedResult(const KRVec3f& foldedPoint, int fi, int fj) : part(&algo) {
        algo.clearInputs();
        part.inputRefMesh = new KRMesh();
        const float s = static_cast<float>(kCells);
        KRMeshTestFixtures::setMesh(*part.inputRefMesh,
                                    {KRVec3f(0, 0, 0), KRVec3f(s, 0, 0), KRVec3f(s, s, 0), KRVec3f(0, s, 0)}, {0, 3, 6},
                                    {0, 1, 2, 0, 2, 3});
        KRArray<KRVec3f> positions;
        for (int j = 0; j <= kCells; ++j) {
            for (int i = 0; i <= kCells; ++i) {
                positions.push_back(i == fi && j == fj ? foldedPoint : KRVec3f(i, j, 0));
            }
        }
        KRArray<int> starts = {0};
        KRArray<int> corners;
        for (int j = 0; j < kCells; ++j) {
            for (int i = 0; i < kCells; ++i) {
                for (const int v : {latticeVertex(i, j), latticeVertex(i + 1, j), latticeVertex(i + 1, j + 1),
                                    latticeVertex(i, j + 1)}) {
                    corners.push_back(v);
                }
                starts.push_back(static_cast<int>(corners.size()));
            }
        }
        KRMeshTestFixtures::setMesh(part.resultMesh, positions, starts, corners);
        part.outVtxRefTriangle.resize(positions.size(), 0);
        for (long long v = 0; v < positions.size(); ++v) {
            part.outVtxRefTriangle[v] = positions[v].x >= positions[v].y ? 0 : 1;
        }
    }

    int turnedFaces() const {
        int turned = 0;
        for (int f = 0; f < part.resultMesh.getNumFaces(); ++f) {
            KRVec3f n;
            KRMiscMeshAlgo::calcFaceNormal_NotNormalized(
                n, KRStaticArray<const KRVec3f>(part.resultMesh.getPositions()), part.resultMesh.getFaceVertices(f));
            turned += n.z < 0.0f ? 1 : 0;
        }
        return turned;
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
};

}  // namespace

// An inner vertex pushed past its neighbours turns the faces around it; the
// repair brings it back between them, on the surface. A border vertex pushed
// along the border past its neighbour slides back between its two border
// neighbours and stays on the border.
TEST(KRMeshingFoldRepair, AVertexPushedPastItsNeighboursIsPulledBack) {
    const struct {
        int i, j;
        KRVec3f to;
    } cases[] = {{2, 2, KRVec3f(3.9f, 3.9f, 0.0f)},
                 {1, 1, KRVec3f(2.8f, 2.8f, 0.0f)},
                 {3, 2, KRVec3f(1.2f, 0.3f, 0.0f)},
                 {1, 0, KRVec3f(3.5f, 0.0f, 0.0f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertex " << c.i << ", " << c.j);
        FoldedResult folded(c.to, c.i, c.j);
        ASSERT_GT(folded.turnedFaces(), 0);
        EXPECT_GT(KRMeshingFoldRepair::untangleTurnedFaces(folded.part), 0);
        EXPECT_EQ(0, folded.turnedFaces());
        const KRVec3f& p = folded.part.resultMesh.getPositions()[latticeVertex(c.i, c.j)];
        EXPECT_NEAR(0.0f, p.z, 1e-6f);
        EXPECT_GT(p.x, c.i - 1.0f);
        EXPECT_LT(p.x, c.i + 1.0f);
        if (c.j == 0) {
            EXPECT_NEAR(0.0f, p.y, 1e-6f);
        }
    }
}

// A fold that pulled a border vertex off the part border cannot be untangled
// along the border: border vertices stay where they are.
TEST(KRMeshingFoldRepair, BorderVerticesOffThePartBorderStay) {
    FoldedResult folded(KRVec3f(1.0f, 1.5f, 0.0f), 1, 0);
    const KRArray<KRVec3f> before(folded.part.resultMesh.getPositions().begin(),
                                  folded.part.resultMesh.getPositions().end());
    KRMeshingFoldRepair::untangleTurnedFaces(folded.part);
    for (int i = 0; i <= kCells; ++i) {
        for (const int v :
             {latticeVertex(i, 0), latticeVertex(i, kCells), latticeVertex(0, i), latticeVertex(kCells, i)}) {
            EXPECT_EQ(before[v], folded.part.resultMesh.getPositions()[v]) << v;
        }
    }
}

// A border vertex on a corner of the part border keeps the corner, and a
// frozen border keeps every border vertex where it is.
TEST(KRMeshingFoldRepair, BorderCornersAndFrozenBordersStay) {
    const unsigned char frozenFlags[] = {1, 1, 1, 1};
    const struct {
        KRVec3f to;
        bool frozen;
    } cases[] = {{KRVec3f(4.0f, 0.0f, 0.0f), false}, {KRVec3f(3.5f, 0.0f, 0.0f), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frozen " << c.frozen);
        FoldedResult folded(c.to, 1, 0);
        folded.part.fbVtxFlags = c.frozen ? frozenFlags : nullptr;
        ASSERT_GT(folded.turnedFaces(), 0);
        KRMeshingFoldRepair::untangleTurnedFaces(folded.part);
        EXPECT_EQ(c.to, folded.part.resultMesh.getPositions()[latticeVertex(1, 0)]);
        folded.part.fbVtxFlags = nullptr;
    }
}

// Seeds on part vertices and the vertices the n-gon conversion adds have no
// part triangle: a turned face made of such vertices has no surface normal
// to be turned against until they are placed on the part.
TEST(KRMeshingFoldRepair, VerticesWithoutAPartTriangleAreRepairedOncePlaced) {
    FoldedResult folded(KRVec3f(3.9f, 3.9f, 0.0f), 2, 2);
    for (int& t : folded.part.outVtxRefTriangle) {
        t = -1;
    }
    ASSERT_GT(folded.turnedFaces(), 0);
    EXPECT_EQ(0, KRMeshingFoldRepair::untangleTurnedFaces(folded.part));
    EXPECT_EQ(folded.part.resultMesh.getNumVertices(), KRMeshingOrientation::placeOnPartTriangles(folded.part));
    const KRStaticArray<KRVec3f>& p = folded.part.resultMesh.getPositions();
    for (int v = 0; v < folded.part.resultMesh.getNumVertices(); ++v) {
        if (p[v].x != p[v].y) {
            EXPECT_EQ(p[v].x > p[v].y ? 0 : 1, folded.part.outVtxRefTriangle[v]) << v;
        }
    }
    EXPECT_EQ(0, KRMeshingOrientation::placeOnPartTriangles(folded.part));
    EXPECT_GT(KRMeshingFoldRepair::untangleTurnedFaces(folded.part), 0);
    EXPECT_EQ(0, folded.turnedFaces());
}

// Where the result stands off the part (here beside the part's corner), the
// projection onto the part clamps every move onto the part corner: a move
// there puts a vertex on the result vertex standing on that corner, and the
// face they share, of no area, is turned neither way. The repair keeps no
// move that leaves a degenerate face, though the fold stays.
TEST(KRMeshingFoldRepair, NoMoveCollapsesAFaceOntoAPartCorner) {
    FoldedResult folded(KRVec3f(0.5f, 3.0f, 0.0f), 3, 3);
    KRArray<KRVec3f> shifted(folded.part.resultMesh.getPositions().begin(),
                             folded.part.resultMesh.getPositions().end());
    for (KRVec3f& p : shifted) {
        p -= KRVec3f(kCells, kCells, 0.0f);
    }
    folded.part.resultMesh.setVertices(KRStaticArray<KRVec3f>(shifted));
    ASSERT_GT(folded.turnedFaces(), 0);
    KRMeshingFoldRepair::untangleTurnedFaces(folded.part);
    const KRMesh& result = folded.part.resultMesh;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        EXPECT_FALSE(KRMeshingResultCheck::isDegenerateFace(KRStaticArray<const KRVec3f>(result.getPositions()),
                                                            result.getFaceVertices(f)))
            << f;
    }
    EXPECT_NE(result.getPositions()[latticeVertex(kCells, kCells)], result.getPositions()[latticeVertex(3, 3)]);
}

// Two neighbours swapped turn the faces around both: each vertex, moved
// alone towards its neighbours' mean, leaves as many turned faces around it
// as it found; moved together they untangle.
TEST(KRMeshingFoldRepair, AFoldOfTwoNeighboursIsSmoothedTogether) {
    const struct {
        int ai, aj, bi, bj;
    } cases[] = {{1, 1, 2, 2}, {1, 1, 3, 3}, {2, 1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ai << c.aj << " " << c.bi << c.bj);
        FoldedResult folded(KRVec3f(c.bi, c.bj, 0.0f), c.ai, c.aj);
        KRArray<KRVec3f> p(folded.part.resultMesh.getPositions().begin(), folded.part.resultMesh.getPositions().end());
        p[latticeVertex(c.bi, c.bj)] = KRVec3f(c.ai, c.aj, 0.0f);
        folded.part.resultMesh.setVertices(KRStaticArray<KRVec3f>(p));
        ASSERT_GT(folded.turnedFaces(), 0);
        KRMeshingFoldRepair::untangleTurnedFaces(folded.part);
        EXPECT_EQ(0, folded.turnedFaces());
    }
}
