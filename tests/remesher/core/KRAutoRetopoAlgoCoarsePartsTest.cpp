#include "KRAutoRetopoTestSupport.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace KRAutoRetopoTestSupport;

namespace {

// A lone thin triangle, as the many-part files have them beside their large
// parts: the run's working mesh leaves it whole or splits its edges once,
// which keeps every vertex on the border.
std::unique_ptr<KRMesh> loneTriangle() {
    return triangleMesh({KRVec3f(0, 0, 0), KRVec3f(0.7f, 1.0f, -0.4f), KRVec3f(1.1f, 1.15f, -0.38f)}, {0, 1, 2});
}

int interiorVertexCount(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    std::set<int> border;
    for (const int e : topo.borderEdges) {
        border.insert(topo.edges[2 * e]);
        border.insert(topo.edges[2 * e + 1]);
    }
    return mesh.getNumVertices() - static_cast<int>(border.size());
}

float longestEdge(const KRMesh& mesh) {
    const KRArray<float>& lengths = mesh.getCentersCache(true)->getEdgeLengths();
    return lengths.empty() ? 0.0f : *std::max_element(lengths.begin(), lengths.end());
}

struct CoarsePart : ::testing::Test {
    void give(std::unique_ptr<KRMesh> mesh, int target) {
        part.inputRefMesh = mesh.release();
        part.targetQuadCount = target;
        part.baseTEL = KRAutoRetopoAlgo::getQuadSizeFromNumQuad(target, part.inputRefMesh->getMeshArea());
    }
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part{&algo};
};

}  // namespace

// With only border vertices the map has no place for the singularity a
// triangle needs inside: it came back folded flat, with no quad at all.
TEST_F(CoarsePart, ALoneTriangleIsSplitToAboutItsCellLengthWithVerticesInside) {
    algo.symmetryOn = false;
    give(loneTriangle(), 10);
    const float area = part.inputRefMesh->getMeshArea();
    ASSERT_EQ(interiorVertexCount(*part.inputRefMesh), 0);
    EXPECT_TRUE(algo.densifyCoarsePart(part));
    const KRMesh& mesh = *part.inputRefMesh;
    EXPECT_GT(interiorVertexCount(mesh), 0);
    EXPECT_LE(longestEdge(mesh), 2.0f * part.baseTEL);
    EXPECT_NEAR(mesh.getMeshArea(), area, 1e-5f * area);
    EXPECT_LE(mesh.getNumVertices(), 3 + 4 * part.targetQuadCount);
}

// Parts the working mesh already resolves keep their mesh, and so their
// result; frozen borders, curves and mirror symmetry hold vertices of their
// own, which a split would move off.
TEST_F(CoarsePart, PartsThatResolveTheirCellsOrHoldTheirOwnVerticesAreLeftAlone) {
    algo.symmetryOn = false;
    give(triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0)), 20);
    EXPECT_FALSE(algo.densifyCoarsePart(part));
    EXPECT_EQ(part.inputRefMesh->getNumVertices(), 25);

    ARA_SubMeshData frozen(&algo);
    frozen.inputRefMesh = loneTriangle().release();
    frozen.targetQuadCount = 10;
    frozen.baseTEL = 0.1f;
    const unsigned char flags[3] = {1, 1, 1};
    frozen.fbVtxFlags = flags;
    EXPECT_FALSE(algo.densifyCoarsePart(frozen));
    frozen.fbVtxFlags = nullptr;
    algo.symmetryOn = true;
    EXPECT_FALSE(algo.densifyCoarsePart(frozen));
    EXPECT_EQ(frozen.inputRefMesh->getNumVertices(), 3);
}
