#include "algo/editing/KRQuadDiagonalAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The square [0, 2] x [0, 2] with its corners 1 and 3 raised by height:
// corners 0 (0, 0), 1 (2, 0), 2 (2, 2), 3 (0, 2).
KRArray<KRVec3f> raisedSquare(float height) {
    return {KRVec3f(0, 0, 0), KRVec3f(2, 0, height), KRVec3f(2, 2, 0), KRVec3f(0, 2, height)};
}

// The reference: the raised square folded along the diagonal 1-3, the crest
// the quad's corners lie on.
std::unique_ptr<KRMesh> foldedReference(float height) {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions = raisedSquare(height);
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    KRArray<int> corners = {0, 1, 3, 1, 2, 3};
    mesh->swapTriangles(corners);
    return mesh;
}

// One quad over the raised square's corners, its corners listed from first.
std::unique_ptr<KRMesh> quadOverSquare(float height, int first) {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions = raisedSquare(height);
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    KRArray<int> corners;
    for (int k = 0; k < 4; ++k) {
        corners.push_back((first + k) % 4);
    }
    mesh->swapQuads(corners);
    return mesh;
}

struct FoldCase {
    const char* what;
    float height;
    int first;
    int expectedFirst;
};

}  // namespace

TEST(KRQuadDiagonalAlgoTest, AQuadFoldedAcrossACrestIsCutAlongTheCrest) {
    const FoldCase cases[] = {
        {"cut across the crest: turns onto it", 1.0f, 0, 1},
        {"cut across the crest from its other side: turns onto it", 1.0f, 2, 3},
        {"already cut along the crest: stays", 1.0f, 1, 1},
        {"a fold below the gain asked: stays", 0.02f, 0, 0},
        {"flat: stays", 0.0f, 0, 0},
    };
    for (const FoldCase& c : cases) {
        auto reference = foldedReference(c.height);
        auto mesh = quadOverSquare(c.height, c.first);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRQuadDiagonalAlgo diagonals;
        diagonals.refMesh = reference.get();

        EXPECT_EQ(c.first != c.expectedFirst ? 1 : 0, diagonals.turnQuads(*mesh)) << c.what;
        const KRStaticArray<const int> face = mesh->getFaceVertices(0);
        ASSERT_EQ(4, face.size()) << c.what;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ((c.expectedFirst + k) % 4, face[k]) << c.what << ": corner " << k;
        }
        EXPECT_EQ(before, KRArray<KRVec3f>(mesh->getPositions().begin(), mesh->getPositions().end())) << c.what;
    }
}

// The quad's first edge (corner 0 to 1) is hard and its UV corners hold
// their own indices: both turn with the face.
TEST(KRQuadDiagonalAlgoTest, TheEdgeUsesAndUVCornersTurnWithTheQuad) {
    auto reference = foldedReference(1.0f);
    auto mesh = quadOverSquare(1.0f, 0);
    KRBoolArray hard(4, false);
    hard.setBit(0);
    ASSERT_TRUE(mesh->getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdgeUse));
    KRMeshUVs* uvs = mesh->getUVs(0, true);
    *uvs->getCornerIndicesForModif_internal() = {10, 11, 12, 13};
    uvs->getUVCoordsForModif_internal().resize(14);
    KRQuadDiagonalAlgo diagonals;
    diagonals.refMesh = reference.get();

    ASSERT_EQ(1, diagonals.turnQuads(*mesh));
    const KRBoolArray* hardAfter = mesh->getMeshMaps().getHardEdges_AsEdgeUse(false);
    ASSERT_NE(nullptr, hardAfter);
    EXPECT_EQ(1, hardAfter->getNumberOfBitSet());
    EXPECT_TRUE(hardAfter->getBit(3)) << "the edge 0-1 is now the face's last";
    EXPECT_EQ(KRArray<int>({11, 12, 13, 10}), mesh->getUVs(0, false)->getCornerIndices());
}
