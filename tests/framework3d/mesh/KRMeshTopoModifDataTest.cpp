/*
 * Checks the records that describe a mesh edit: remaps between old and new elements, the notice
 * that carries them, and the edit object that setters fill before it is applied. Setters mostly
 * keep the address of the caller's array, so the tests hold those arrays in scope while they
 * inspect the edit. Ownership is the shared theme: borrowed arrays must survive the record, owned
 * ones belong to it, and a copied record starts empty.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <gtest/gtest.h>

TEST(KRToNewToOldTest, OwnedArraysAreFreedAndBorrowedOnesKept) {
    KRArray<int> borrowed = {2, 1, 0};
    {
        KRToNewToOld remap;
        EXPECT_FALSE(remap.isPresent());
        remap.setToOld(&borrowed, false);
        // The size passed here becomes newCount, and the returned reference is filled in place.
        remap.createOwnedToNew(3) = {0, 1, 2};
        EXPECT_TRUE(remap.isPresent());
        EXPECT_EQ(3, remap.newCount);
        // Switches the old-index table from the borrowed array to one the record owns. The 7 goes
        // into that new array; had it gone into the borrowed one, its size would be 4 after the
        // scope ends.
        remap.createOwnedToOld().push_back(7);
        EXPECT_TRUE(remap.ownsToOld);
    }
    EXPECT_EQ(3, borrowed.size()) << "a borrowed array outlives the record";

    KRToNewToOld remap;
    // 5 is binary 101, so keeping the two low bits leaves 1, the mode that isUnchanged accepts.
    remap.mode = 5;
    EXPECT_EQ(1, remap.getMode()) << "only the two low bits count";
    EXPECT_TRUE(remap.isUnchanged());
    remap.reset();
    EXPECT_EQ(KRToNewToOld::kModeGiven, remap.getMode());
}

TEST(KRTopoModifTest, CopyStartsEmpty) {
    KRTopoModif notice;
    notice.kind = KRTopoModif::kMeshFacesKind;
    KRArray<int> toOld = {0};
    notice.facesRemap.setToOld(&toOld, false);
    // Kind and remap are both set before copying, so a zero kind and an absent remap show that
    // nothing was taken over.
    KRTopoModif copy(notice);
    EXPECT_EQ(0, copy.kind);
    EXPECT_FALSE(copy.facesRemap.isPresent());
}

TEST(KRMeshTopoModifDataTest, EmptyEditDefaults) {
    KRMeshTopoModifData edit;
    EXPECT_EQ(kKRKeepMeshType, edit.newMeshType);
    EXPECT_FALSE(edit.isRemoveFacesOnlyCase());
    // The offsets start with a single 0 because n blocs need n + 1 offsets; one entry means no
    // bloc.
    EXPECT_EQ(KRArray<int>({0}), edit.ownedSources.offsets);
    EXPECT_EQ(nullptr, edit.extraMaps);
    // This call creates the maps, so the null check has to come before it.
    KRMeshMaps* extra = edit.getExtraMaps();
    EXPECT_EQ(extra, edit.getExtraMaps()) << "created once, owned by the record";
}

TEST(KRMeshTopoModifDataTest, SourcesSplitIntoEqualBlocsOnlyWhenWhole) {
    struct Case {
        int newVertices;
        int sources;
        bool withBlocs;
    };
    // 6 sources for 2 vertices give blocs of 3, and 3 for 3 give blocs of 1. 5 does not divide by
    // 2, and 0 vertices leave nothing to divide by, so neither of these gets interpolation
    // sources.
    const Case cases[] = {{2, 6, true}, {2, 5, false}, {0, 3, false}, {3, 3, true}};
    for (const Case& c : cases) {
        KRMeshTopoModifData edit;
        KRArray<KRVec3f> vertices(c.newVertices);
        KRArray<int> sources(c.sources, 1);
        edit.addNewVertices(vertices, sources);
        EXPECT_EQ(&vertices, edit.newVertices);
        // The appended mode does not depend on usable sources, so it is checked before the cases
        // part ways.
        EXPECT_EQ(KRToNewToOld::kModeAppended, edit.verticesRemap.getMode());
        if (!c.withBlocs) {
            EXPECT_EQ(nullptr, edit.interpSources) << c.newVertices << " / " << c.sources;
            continue;
        }
        ASSERT_EQ(&edit.ownedSources, edit.interpSources);
        const int k = c.sources / c.newVertices;
        EXPECT_EQ(c.newVertices, edit.ownedSources.getNumBlocs());
        EXPECT_EQ(k, edit.ownedSources.getBlocSize(0));
        // The last offset closes the last bloc: for 2 vertices and 6 sources the blocs begin at 0
        // and 3 and end at 6.
        EXPECT_EQ(c.sources, edit.ownedSources.offsets.back());
        EXPECT_TRUE(sources.empty()) << "the sources are taken by exchange";
        EXPECT_EQ(nullptr, edit.interpWeights);
    }
}

TEST(KRMeshTopoModifDataTest, FaceSettersRecordTheirArrays) {
    KRMeshTopoModifData edit;
    KRArray<int> starts = {0, 3};
    KRArray<int> corners = {0, 1, 2};
    edit.swapFaces(starts, corners, kKRKeepMeshType);
    EXPECT_EQ(kKRKeepMeshType, edit.newMeshType) << "type 3 keeps the mesh's type";
    edit.swapQuads(corners);
    EXPECT_EQ(kKRQuadMeshType, edit.newMeshType);
    // Replacing only the corner indices must undo the quad type left by the previous call, and it
    // marks the faces as unchanged.
    edit.swapFaceIndices(corners, true);
    EXPECT_EQ(kKRKeepMeshType, edit.newMeshType);
    EXPECT_TRUE(edit.facesRemap.isUnchanged());
}

TEST(KRMeshTopoModifDataTest, RemovalFormsReplaceEachOther) {
    KRMeshTopoModifData edit;
    KRBoolArray flags;
    flags.resize(3, false);
    flags.setBit(1);
    edit.removeFaces(flags);
    EXPECT_TRUE(edit.isRemoveFacesOnlyCase());
    KRArray<int> list = {0, 2};
    edit.removeFaces(list);
    EXPECT_TRUE(edit.facesToRemove.m_listCurrent);
    EXPECT_FALSE(edit.facesToRemove.m_bitsCurrent);
    // The old pointer stays set after the switch, so a non-null m_bits does not mean that the bits
    // apply; m_bitsCurrent and m_listCurrent tell which form counts.
    EXPECT_EQ(&flags, edit.facesToRemove.m_bits) << "the borrowed bits are not freed";

    KRArray<KRVec3f> vertices(1);
    edit.addNewVertices(vertices);
    EXPECT_TRUE(edit.isRemoveFacesOnlyCase()) << "appending vertices keeps it a removal";
    // New face starts turn the edit into a face replacement, even though the removal list is still
    // recorded.
    KRArray<int> starts = {0};
    edit.newFaceStarts = &starts;
    EXPECT_FALSE(edit.isRemoveFacesOnlyCase());

    KRMeshTopoModifData empty;
    KRArray<int> none;
    empty.removeFaces(none);
    EXPECT_FALSE(empty.isRemoveFacesOnlyCase()) << "an empty list flags nothing";
}

TEST(KRMeshTopoModifDataTest, ToOldCornersFromTheOldFaceStarts) {
    auto mesh = KRMeshTestFixtures::makeNonManifoldFan();
    mesh->convertToNGonMeshType();
    const KRArray<int> oldStarts = {0, 3, 6, 9};
    KRMeshTopoModifData edit;
    KRArray<int> removed = {0};
    edit.removeFaces(removed);
    EXPECT_FALSE(edit.buildToOldCornersIfPossible()) << "only during an apply";
    // The edited mesh and its old face starts are the two inputs missing above; with both set the
    // table can be built.
    edit.editedMesh = mesh.get();
    edit.oldFaceStarts = &oldStarts;
    ASSERT_TRUE(edit.buildToOldCornersIfPossible());
    // Face 0 owned corners 0 to 2. The corners of faces 1 and 2 keep their order and move down by
    // three, so new corner 0 comes from old corner 3.
    EXPECT_EQ(KRArray<int>({3, 4, 5, 6, 7, 8}), *edit.cornersRemap.toOld);
    EXPECT_FALSE(edit.buildToOldCornersIfPossible()) << "already built";

    KRMeshTopoModifData unchanged;
    unchanged.removeFaces(removed);
    // Corners declared unchanged need no table, so the build refuses although both inputs are
    // present.
    unchanged.cornersRemap.mode = KRToNewToOld::kModeUnchanged;
    unchanged.editedMesh = mesh.get();
    unchanged.oldFaceStarts = &oldStarts;
    EXPECT_FALSE(unchanged.buildToOldCornersIfPossible());
}

TEST(KRMeshTopoModifDataTest, CopyIsAnEmptyEdit) {
    KRMeshTopoModifData edit;
    KRArray<int> corners = {0, 1, 2};
    edit.swapTriangles(corners);
    edit.getExtraMaps();
    // The source holds a borrowed corner array and extra maps it owns. Copying the second pointer
    // would give one object two owners.
    KRMeshTopoModifData copy(edit);
    EXPECT_EQ(nullptr, copy.newCornerIndices);
    EXPECT_EQ(nullptr, copy.extraMaps);
}
