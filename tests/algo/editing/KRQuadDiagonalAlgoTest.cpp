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

// The folded reference with a narrow well from the crest's middle (1, 1, 1)
// down to (1, 1, 0), the middle of the other diagonal: a ring a twentieth of
// the way from the middle to each corner, and the well's bottom.
std::unique_ptr<KRMesh> foldedReferenceWithWell() {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions = raisedSquare(1.0f);
    const KRVec3f middle(1, 1, 1);
    for (int k = 0; k < 4; ++k) {
        positions.push_back(middle + (positions[k] - middle) * 0.05f);
    }
    positions.push_back(KRVec3f(1, 1, 0));
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    KRArray<int> corners;
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        for (const int v : {k, next, 4 + next, k, 4 + next, 4 + k, 4 + k, 4 + next, 8}) {
            corners.push_back(v);
        }
    }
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

// Cut across the crest, the quad lies off the reference as far as the crest's
// middle; cut along it, as far as the well's bottom: the other cut rates no
// better both ways, and the quad stays.
TEST(KRQuadDiagonalAlgoTest, AQuadStaysWhereTheOtherCutLeavesTheReferenceAsFar) {
    auto reference = foldedReferenceWithWell();
    for (const int first : {0, 1}) {
        auto mesh = quadOverSquare(1.0f, first);
        KRQuadDiagonalAlgo diagonals;
        diagonals.refMesh = reference.get();

        EXPECT_EQ(0, diagonals.turnQuads(*mesh)) << "first corner " << first;
        EXPECT_EQ(first, mesh->getFaceVertices(0)[0]);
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
