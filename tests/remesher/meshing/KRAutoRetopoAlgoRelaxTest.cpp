#include "KRMeshingTestPart.h"
#include "remesher/meshing/KRMeshingBlockServer.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr int kCells = 4;

// A roof: a 4 x 4 grid of unit cells folded along x = 2 (z = |x - 2| / 2),
// UV (i, j) at grid point (i, j).
class KRAutoRetopoAlgoRelaxTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.addGrid(
            kCells, [](int i, int j) { return KRVec3f(float(i), float(j), 0.5f * std::fabs(i - 2.0f)); },
            [](int i, int j) { return KRVec2f(float(i), float(j)); });
        test.build();
        test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 1))};
        test.part.baseTEL = 1.0f;
    }

    // Every triangle asks for edges of the given lengths along U and V.
    void setTargetLengths(float u, float v) {
        const int n = test.mesh().getNumFaces();
        test.part.triTEL[0] = KRArray<float>(n, u);
        test.part.triTEL[1] = KRArray<float>(n, v);
    }
    // Short edges asked for left of the ridge, long ones right of it.
    void setTargetLengthsBySide(float left, float right) {
        const KRMesh& mesh = test.mesh();
        for (KRArray<float>& lengths : test.part.triTEL) {
            lengths.clear();
            for (int t = 0; t < mesh.getNumFaces(); ++t) {
                float x = 0.0f;
                for (const int v : mesh.getFaceVertices(t)) {
                    x += mesh.getPositions()[v].x / 3.0f;
                }
                lengths.push_back(x < 2.0f ? left : right);
            }
        }
    }

    static float roofHeight(float x) { return 0.5f * std::fabs(x - 2.0f); }

    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRAutoRetopoAlgoRelaxTest, TheRelaxMovesVerticesOnlyOnThePartSurface) {
    setTargetLengthsBySide(0.4f, 1.6f);
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    EXPECT_TRUE(KRMeshingTestChecks::isQuadMesh(test.result(), kCells * kCells, (kCells + 1) * (kCells + 1)));
    float moved = 0.0f;
    for (const KRVec3f& p : test.result().getPositions()) {
        EXPECT_NEAR(roofHeight(p.x), p.z, 1e-4f) << p.x << " " << p.y;
        EXPECT_GE(p.x, -1e-5f);
        EXPECT_LE(p.x, kCells + 1e-5f);
        moved = std::max(moved, std::fabs(p.x - std::round(p.x)) + std::fabs(p.y - std::round(p.y)));
    }
    EXPECT_GT(moved, 1e-3f);
    // The corners of the part border do not move.
    for (const KRVec3f& corner : {KRVec3f(0, 0, 1), KRVec3f(4, 0, 1), KRVec3f(4, 4, 1), KRVec3f(0, 4, 1)}) {
        const int v = KRMeshingTestChecks::nearestVertex(test.result(), corner);
        EXPECT_NEAR(0.0f, test.result().getPositions()[v].distance(corner), 1e-5f);
    }
}

TEST_F(KRAutoRetopoAlgoRelaxTest, AGridNeighbourPrescribesTheFieldDirectionAndItsLength) {
    setTargetLengths(1.0f, 2.0f);
    const int n = test.mesh().getNumFaces();
    test.part.triGradUDir = KRArray<KRVec2f>(n, KRVec2f(1, 0));
    test.part.triGradVDir = KRArray<KRVec2f>(n, KRVec2f(0, 1));
    test.part.triRefDirs = KRArray<KRVec3f>(n, KRVec3f(1, 0, 0));
    test.part.triRefDirsOrtho = KRArray<KRVec3f>(n, KRVec3f(0, 1, 0));
    KRArray<KRVec3f> positions = {KRVec3f(0.5f, 0.5f, 0.5f), KRVec3f(1.5f, 0.5f, 0.5f), KRVec3f(0.5f, 1.5f, 0.5f)};
    test.result().swapVertices(positions);
    const int t = 0;
    test.part.outVtxRefItems = {KRTopoItem{kKRTopoItemFace, t}, KRTopoItem{kKRTopoItemFace, t},
                                KRTopoItem{kKRTopoItemFace, t}};
    test.part.outVtxRefTriangle = {t, -1, -1};
    for (KRArray<int>& neighbours : test.part.outVtxDirNeighbours) {
        neighbours = {-1, -1, -1};
    }
    test.part.outVtxDirNeighbours[0][0] = 1;
    test.part.outVtxDirNeighbours[1][0] = 2;
    ASSERT_TRUE(KRMeshingBlockServer::cachePartMeshPointers(test.part));
    struct Case {
        int from;
        int to;
        KRVec3f dir;
        float minLen;
        float maxLen;
        float lenWeight;
    };
    // From vertex 0 along +U and +V; from a vertex without a grid triangle
    // (a seed), the isotropic rule over the mean 1.5: min 0.7 x 1.5 lowered
    // to 0.95 x the shorter length 1, max 1.5 x 1.5.
    const KRArray<Case> cases = {
        {0, 1, KRVec3f(1, 0, 0), 0.5f, 2.5f, 1.0f},
        {0, 2, KRVec3f(0, 1, 0), 1.0f, 5.0f, 1.0f},
        {1, 0, KRVec3f(), 0.95f, 2.25f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        float minLen = 0, maxLen = 0, lenWeight = 0, dirWeight = 0;
        KRVec3f dir;
        test.algo.calcPrescribedLenAndDirOnEdgeVertex(test.part, minLen, maxLen, lenWeight, dir, dirWeight, c.from,
                                                      c.to);
        EXPECT_NEAR(0.0f, dir.distance(c.dir), 1e-5f);
        EXPECT_NEAR(c.minLen, minLen, 1e-5f);
        EXPECT_NEAR(c.maxLen, maxLen, 1e-5f);
        EXPECT_FLOAT_EQ(c.lenWeight, lenWeight);
        EXPECT_FLOAT_EQ(c.lenWeight == 1.0f ? 1.0f : 0.0f, dirWeight);
    }
}

// Frozen border vertices keep the part's positions exactly, where the relax
// would otherwise slide them along the border.
TEST_F(KRAutoRetopoAlgoRelaxTest, FrozenBorderVerticesKeepThePartPositions) {
    setTargetLengthsBySide(0.4f, 1.6f);
    const KRArray<unsigned char> frozen(test.mesh().getNumVertices(), 1);
    test.part.fbVtxFlags = frozen.data();
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    int onBorder = 0;
    for (const KRVec3f& p : test.result().getPositions()) {
        if (p.x < 1e-3f || p.x > kCells - 1e-3f || p.y < 1e-3f || p.y > kCells - 1e-3f) {
            ++onBorder;
            EXPECT_EQ(std::round(p.x), p.x);
            EXPECT_EQ(std::round(p.y), p.y);
            EXPECT_EQ(roofHeight(p.x), p.z);
        }
    }
    EXPECT_EQ(4 * kCells, onBorder);
    test.part.fbVtxFlags = nullptr;
}
