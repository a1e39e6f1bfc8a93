/*
 * Checks that a vertex move flagged symmetrize also moves the mirror vertices, with the
 * displacement reflected in the plane x = 0, and that the move is applied as given when symmetry
 * is absent or switched off. A move is a KRSetVerticesData record that only points at the caller's
 * arrays, so these must live until setVertices returns. The mirror vertices must not show up in
 * those arrays afterwards.
 */
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kHalfColumns = 2;

// Columns run from 0 to 2 * kHalfColumns = 4. Column 2 lies on the plane, and column c mirrors
// column 4 - c.
int vertexAt(int column, int row) { return KRMeshSymmetryFixtures::gridVertex(kHalfColumns, column, row); }

// The grid symmetric about x = 0, its symmetry switched on.
std::unique_ptr<KRMesh> symmetricGrid() {
    auto grid = KRMeshSymmetryFixtures::makeSymmetricGrid(kHalfColumns, 3);
    // This only switches symmetry on; with false nothing is searched for yet.
    grid->getSymmetryCache(false)->setSymmetryEnabled(true);
    return grid;
}

void expectNear(const KRVec3f& expected, const KRVec3f& got, const char* what) {
    EXPECT_NEAR(expected.x, got.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, got.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, got.z, 1e-5f) << what;
}

}  // namespace

TEST(KRMeshSymmetricMovesTest, MirrorVertexFollowsWithTheMirroredDisplacement) {
    auto grid = symmetricGrid();
    const int left = vertexAt(0, 1);
    const int right = vertexAt(4, 1);
    const int onPlane = vertexAt(2, 2);
    // Copies, because setVertices changes the positions they are compared with.
    const KRVec3f leftBefore = grid->getPositions()[left];
    const KRVec3f rightBefore = grid->getPositions()[right];
    const KRVec3f planeBefore = grid->getPositions()[onPlane];
    const KRVec3f offset(0.1f, 0.2f, 0.3f);

    KRArray<int> vertices = {left, onPlane};
    KRArray<KRVec3f> positions = {leftBefore + offset, planeBefore + offset};
    // Every vertex starts with a non-default item, so one that has been reset stands out.
    KRArray<KRTopoItem> items(grid->getNumVertices(), KRTopoItem{kKRTopoItemFace, 1});
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    move.symmetrize = true;
    move.vertexTopoItems = &items;
    move.topoItemsKept = true;
    grid->setVertices(move);

    ASSERT_TRUE(grid->getSymmetryCache(false)->hasSymmetry());
    expectNear(leftBefore + offset, grid->getPositions()[left], "moved vertex");
    // The offset (0.1, 0.2, 0.3) reflected in x = 0 is (-0.1, 0.2, 0.3). The vertex on the plane
    // below loses its x part altogether, as it would otherwise leave the plane.
    expectNear(rightBefore + KRVec3f(-0.1f, 0.2f, 0.3f), grid->getPositions()[right], "its mirror");
    expectNear(planeBefore + KRVec3f(0, 0.2f, 0.3f), grid->getPositions()[onPlane], "kept on the plane");
    EXPECT_EQ(KRTopoItem(), items[right]) << "the mirror's item no longer holds";
    EXPECT_EQ((KRTopoItem{kKRTopoItemFace, 1}), items[left]) << "the caller kept the moved vertex's item";
    EXPECT_EQ(2, vertices.size()) << "the caller's record is left as it was";
    EXPECT_EQ(2, positions.size());
}

TEST(KRMeshSymmetricMovesTest, WithoutSymmetryTheMoveIsAppliedAsGiven) {
    struct Case {
        const char* what;
        std::unique_ptr<KRMesh> mesh;
        bool enable;
    };
    // One mesh is enabled but has no symmetry to find, the other is symmetric but switched off;
    // both have to end in the plain move.
    Case cases[] = {{"no symmetry found", KRMeshSymmetryFixtures::makeAsymmetricPatch(), true},
                    {"symmetry switched off", KRMeshSymmetryFixtures::makeSymmetricGrid(kHalfColumns, 3), false}};
    for (Case& c : cases) {
        KRMesh& mesh = *c.mesh;
        mesh.getSymmetryCache(false)->setSymmetryEnabled(c.enable);
        const KRArray<KRVec3f> before(mesh.getPositions().begin(), mesh.getPositions().end());
        KRArray<int> vertices = {0};
        KRArray<KRVec3f> positions = {before[0] + KRVec3f(0, 0, 1)};
        KRSetVerticesData move;
        move.vertexIndices = &vertices;
        move.newPositions = &positions;
        move.symmetrize = true;
        mesh.setVertices(move);
        EXPECT_EQ(before[0] + KRVec3f(0, 0, 1), mesh.getPositions()[0]) << c.what;
        // Starts at 1 because vertex 0 was moved; a mirror moved along with it would show up here.
        // The comparison is exact, as the others must not be touched at all.
        for (int v = 1; v < mesh.getNumVertices(); ++v) {
            EXPECT_EQ(before[v], mesh.getPositions()[v]) << c.what << " vertex " << v;
        }
    }
}
