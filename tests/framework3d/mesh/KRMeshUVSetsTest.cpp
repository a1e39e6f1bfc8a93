/*
 * These tests check how a mesh manages its list of UV sets and how each set relates to the mesh
 * that holds it. Sets are reached by index through getUVs(), which can lengthen the list, while
 * the current index has to follow deletions, removals and copies. A set attached to a mesh uses
 * that mesh's face starts, and a detached one has its own.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

TEST(KRMeshUVSetsTest, SetsAreCreatedOnDemand) {
    KRMesh mesh;
    KRMeshUVs* set3 = mesh.getUVs(3, true);
    ASSERT_NE(nullptr, set3);
    // Asking for index 3 lengthens the list to slots 0 to 3; the slots skipped on the way may stay
    // null until they are asked for.
    EXPECT_EQ(4, mesh.getNumUVSets());
    KRMeshUVs* set1 = mesh.getUVs(1, false);
    ASSERT_NE(nullptr, set1) << "an existing null slot is filled whatever create says";
    EXPECT_EQ(&mesh, set1->getMesh3D());
    // Past the end of the list, create does matter: with false the list is not lengthened.
    EXPECT_EQ(nullptr, mesh.getUVs(7, false));
    EXPECT_EQ(4, mesh.getNumUVSets());
    EXPECT_EQ(nullptr, mesh.getUVs(-1, true));
    EXPECT_EQ(0, mesh.getCurrentUVSetIndex()) << "creating a set does not change the current one";
}

TEST(KRMeshUVSetsTest, CurrentSetChangesOnlyToAnExistingSlot) {
    KRMesh mesh;
    mesh.getUVs(2, true);
    EXPECT_FALSE(mesh.setCurrentUVSetIndex(3));
    EXPECT_FALSE(mesh.setCurrentUVSetIndex(-1));
    // Slot 1 was never asked for, but lying inside the list is enough.
    EXPECT_TRUE(mesh.setCurrentUVSetIndex(1));
    EXPECT_EQ(mesh.getUVs(1, false), mesh.getCurrentUVs());
    EXPECT_TRUE(mesh.setCurrentUVSetIndex(1));
}

TEST(KRMeshUVSetsTest, DeletingAndRemovingSets) {
    KRMesh mesh;
    mesh.getUVs(2, true);
    mesh.setCurrentUVSetIndex(2);
    mesh.deleteUVSetInternal(0);
    // getUVs() fills a null slot, so this shows that index 0 stays usable, not that the old set
    // survived.
    EXPECT_NE(nullptr, mesh.getUVs(0, false));
    mesh.deleteUVSetInternal(2);
    // Deleting the current set sends the current index back to 0.
    EXPECT_EQ(0, mesh.getCurrentUVSetIndex());
    EXPECT_EQ(3, mesh.getNumUVSets()) << "deletion keeps the indices of later sets";

    KRMesh three;
    three.getUVs(2, true);
    KRMeshUVs* former2 = three.getUVs(2, false);
    three.setCurrentUVSetIndex(2);
    // Unlike deletion, removal closes the gap: the set at index 2 moves to 1, and the current
    // index moves with it so that the same set stays current.
    three.removeUVSet(1);
    EXPECT_EQ(2, three.getNumUVSets());
    EXPECT_EQ(1, three.getCurrentUVSetIndex());
    EXPECT_EQ(former2, three.getCurrentUVs());
    three.setCurrentUVSetIndex(0);
    // Here the current set itself goes, and the one that slides into index 0 becomes current.
    three.removeUVSet(0);
    EXPECT_EQ(former2, three.getCurrentUVs());
    three.removeUVSet(0);
    EXPECT_EQ(1, three.getNumUVSets()) << "the last set stays";
}

TEST(KRMeshUVSetsTest, CopiedListDropsSurplusSetsAndSharesOwnFaceStarts) {
    auto source = KRMeshTestFixtures::makeMixedNGons();
    KRMeshUVs* sourceSet = source->getCurrentUVs();
    sourceSet->getUVCoordsForModif_internal().resize(3);

    KRMesh target;
    target.getUVs(2, true);
    // Index 2 will not exist after the copy, since the source has one set, so the current index
    // must fall back to 0.
    target.setCurrentUVSetIndex(2);
    KRMeshUVs* kept = target.getUVs(0, false);
    target.copy(*source, false);
    EXPECT_EQ(1, target.getNumUVSets());
    EXPECT_EQ(0, target.getCurrentUVSetIndex());
    EXPECT_EQ(kept, target.getCurrentUVs()) << "surviving sets keep their identity";
    EXPECT_EQ(3, kept->getNumUVCoords());
    // Addresses are compared, not contents: the set must refer to its own mesh's face starts, or
    // it would depend on the lifetime of the source.
    EXPECT_EQ(&target.getFaceStarts(), &kept->getFaceStarts());
    EXPECT_NE(&source->getFaceStarts(), &kept->getFaceStarts());
}

TEST(KRMeshUVSetsTest, DetachedSetOwnsItsFaceStarts) {
    KRMeshUVs uvs;
    EXPECT_EQ(nullptr, uvs.getMesh3D());
    EXPECT_FALSE(uvs.isFaceStartsExternal());
    {
        auto mesh = KRMeshTestFixtures::makeMixedNGons();
        uvs.setMeshPtr(mesh.get());
        EXPECT_TRUE(uvs.isFaceStartsExternal());
        // The set must be detached before the block ends and destroys the mesh whose face starts
        // it uses.
        uvs.setMeshPtr(nullptr);
    }
    EXPECT_FALSE(uvs.isFaceStartsExternal());
    // The list holds one entry more than there are faces, so a lone 0 means no faces.
    EXPECT_EQ(KRArray<int>({0}), uvs.getFaceStarts());
}

TEST(KRMeshUVSetsTest, CopiedMeshKeepsEverySetsCornersAndCoordinates) {
    auto source = KRMeshTestFixtures::makeMixedNGons();
    KRArray<int> corners = source->getCornerIndices();
    KRArray<KRVec2f> coords;
    // One coordinate per vertex lets the mesh's own corner indices serve as UV corner indices.
    coords.resize(source->getNumVertices(), KRVec2f(0.25f, 0.5f));
    // The count is taken now because the commit swaps the arrays, after which coords no longer
    // holds this data.
    const long long coordCount = coords.size();
    ASSERT_TRUE(source->getUVs(1, true)->commitUVs_swap(corners, coords));

    KRMesh copied(*source);
    ASSERT_EQ(2, copied.getNumUVSets());
    const KRMeshUVs* copy = copied.getUVs(1, false);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(coordCount, copy->getNumUVCoords());
    EXPECT_EQ(KRVec2f(0.25f, 0.5f), copy->getUVCoords()[coordCount - 1]);
    EXPECT_EQ(source->getCornerIndices(), copy->getCornerIndices());
}
