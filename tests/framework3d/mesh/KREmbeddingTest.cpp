/*
 * Pins down who owns the coordinate array behind a 3D or 2D embedding. An embedding starts with an
 * array of its own and can instead borrow one from outside, through a mutable or a const pointer.
 * The tests then copy, swap, clear, release or destroy it and check that the borrowed array keeps
 * its elements and that the embedding reports the right state. They also cover the handover of
 * ownership between two users of one array and the check for finite coordinates.
 */
#include "framework3d/mesh/KREmbedding2D.h"
#include "framework3d/mesh/KREmbedding3D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(KREmbedding3DTest, NewEmbeddingOwnsAnEmptyArray) {
    KREmbedding3D e;
    EXPECT_EQ(0, e.getNumPositions());
    EXPECT_FALSE(e.isExternalVertices());
    // The array object is counted on top of the embedding even while it holds no positions.
    EXPECT_EQ(static_cast<long long>(sizeof(KREmbedding3D) + sizeof(KRArray<KRVec3f>)), e.getMemoryUsed());
}

TEST(KREmbedding3DTest, BorrowedArrayIsSharedAndOutlivesTheEmbedding) {
    KRArray<KRVec3f> outside = {KRVec3f(1, 2, 3)};
    {
        KREmbedding3D e;
        e.setExternalVerticesPtr(&outside);
        EXPECT_EQ(1, e.getNumPositions());
        e.getVerticesArrayForModif_internal()[0].x = 9;
        EXPECT_EQ(9.0f, outside[0].x);
        EXPECT_EQ(0, e.getDynMemoryUsed());
    }
    EXPECT_EQ(1, outside.size());
}

TEST(KREmbedding3DTest, CopyBorrowsOrDuplicatesLikeItsSource) {
    KRArray<KRVec3f> outside = {KRVec3f(1, 0, 0), KRVec3f(2, 0, 0)};
    KREmbedding3D borrowing;
    borrowing.setExternalVerticesConstPtr(&outside);
    KREmbedding3D copy;
    copy.copy(borrowing);
    EXPECT_EQ(&outside, &copy.getVerticesArray());
    EXPECT_TRUE(copy.isExternalVerticesConst());

    KREmbedding3D owning;
    owning.getVerticesArrayForModif_internal() = {KRVec3f(5, 5, 5)};
    // The 3D tests call this after filling or growing an own array and before reading the
    // embedding; writing to an existing element, as the borrowing test does, is done without it.
    owning.refreshPositionsView();
    // The target still borrows here, so it has to let go of the outside array before taking the
    // new positions; writing through the pointer would change that array's size from 2 to 1.
    copy.copy(owning);
    EXPECT_FALSE(copy.isExternalVertices());
    EXPECT_EQ(1, copy.getNumPositions());
    EXPECT_EQ(2, outside.size()) << "the borrowed array is untouched";

    KREmbedding3D constructed(borrowing);
    EXPECT_EQ(&outside, &constructed.getVerticesArray());
}

TEST(KREmbedding3DTest, UseInternalVerticesDetaches) {
    KRArray<KRVec3f> outside = {KRVec3f(1, 0, 0)};
    KREmbedding3D keep;
    keep.setExternalVerticesPtr(&outside);
    // With true the borrowed positions are duplicated into an own array; with false, as below, the
    // embedding starts empty.
    keep.useInternalVertices(true);
    EXPECT_FALSE(keep.isExternalVertices());
    EXPECT_EQ(1, keep.getNumPositions());
    keep.getVerticesArrayForModif_internal()[0].x = 7;
    EXPECT_EQ(1.0f, outside[0].x);

    KREmbedding3D drop;
    drop.setExternalVerticesPtr(&outside);
    drop.useInternalVertices(false);
    EXPECT_EQ(0, drop.getNumPositions());
}

TEST(KREmbedding3DTest, OwnershipPassesBetweenTwoUsersOfOneArray) {
    KREmbedding3D owner;
    owner.getVerticesArrayForModif_internal().push_back(KRVec3f(1, 1, 1));
    owner.refreshPositionsView();
    KREmbedding3D* borrower = new KREmbedding3D();
    borrower->setExternalVertices(owner);
    EXPECT_TRUE(borrower->swapVertexArrayOwner(owner));
    EXPECT_TRUE(owner.isExternalVertices());
    EXPECT_FALSE(borrower->isExternalVertices());
    // After the swap the borrower owns the array that owner still points to. Owner must detach
    // before the delete, or it would be left with a pointer to freed memory.
    owner.useInternalVertices(false);
    delete borrower;  // frees the array it now owns, once

    KREmbedding3D a;
    KREmbedding3D b;
    // Each has its own array, so there is no shared one whose ownership could pass.
    EXPECT_FALSE(a.swapVertexArrayOwner(b));
}

TEST(KREmbedding3DTest, ClearAndReleaseNeverTouchABorrowedArray) {
    KRArray<KRVec3f> outside = {KRVec3f(1, 0, 0), KRVec3f(2, 0, 0)};
    KREmbedding3D e;
    e.setExternalVerticesPtr(&outside);
    EXPECT_FALSE(e.clearInternalOnly());
    e.clear();
    EXPECT_FALSE(e.isExternalVertices());
    EXPECT_EQ(0, e.getNumPositions());
    e.setExternalVerticesPtr(&outside);
    e.releaseMemory();
    EXPECT_EQ(2, outside.size());
}

TEST(KREmbedding3DTest, IntegrityNeedsFiniteCoordinates) {
    struct Case {
        float value;
        bool finite;
    };
    // FLT_MAX is the largest finite float and must pass; a check that squared coordinates in float
    // would overflow to infinity and reject it.
    const Case cases[] = {{FLT_MAX, true},
                          {-FLT_MAX, true},
                          {std::numeric_limits<float>::infinity(), false},
                          {-std::numeric_limits<float>::infinity(), false},
                          {std::nanf(""), false}};
    for (const Case& c : cases) {
        KREmbedding3D e;
        e.getVerticesArrayForModif_internal() = {KRVec3f(0, 0, 0), KRVec3f(0, c.value, 0)};
        e.refreshPositionsView();
        EXPECT_EQ(c.finite, e.checkEmbedding3DIntegrity(false)) << c.value;
    }
    KREmbedding3D empty;
    EXPECT_TRUE(empty.checkEmbedding3DIntegrity(false));
}

TEST(KREmbedding3DTest, SwapExchangesArraysAndMarks) {
    KRArray<KRVec3f> outside = {KRVec3f(1, 0, 0)};
    KREmbedding3D a;
    a.setExternalVerticesPtr(&outside);
    KREmbedding3D b;
    b.getVerticesArrayForModif_internal() = {KRVec3f(), KRVec3f()};
    b.refreshPositionsView();
    // The external mark has to travel with the array: b now points to a local variable that it
    // must not free.
    a.swap(b);
    EXPECT_EQ(2, a.getNumPositions());
    EXPECT_FALSE(a.isExternalVertices());
    EXPECT_EQ(&outside, &b.getVerticesArray());
}

TEST(KREmbedding2DTest, ClearAndReleaseOnABorrowedArrayReturnToAnOwnArray) {
    KRArray<KRVec2f> outside = {KRVec2f(1, 2), KRVec2f(3, 4)};
    KREmbedding2D e;
    e.setExternalUVCoordsPtr(&outside);
    EXPECT_EQ(2, e.getNumUVCoords());
    e.clear();
    EXPECT_FALSE(e.isExternalUVCoords());
    EXPECT_EQ(2, outside.size());
    e.setExternalUVCoordsConstPtr(&outside);
    e.releaseMemory();
    EXPECT_EQ(2, outside.size());
    EXPECT_EQ(0, e.getNumUVCoords());
}

TEST(KREmbedding2DTest, CopyAndSwap) {
    KREmbedding2D a;
    a.getUVCoordsForModif_internal() = {KRVec2f(1, 1)};
    KREmbedding2D b(a);
    EXPECT_EQ(1, b.getNumUVCoords());
    // Makes the sizes differ, 1 in a and 2 in b, so the swap is visible. If the copy shared its
    // source's array, both would report 2.
    b.getUVCoordsForModif_internal().push_back(KRVec2f());
    a.swap(b);
    EXPECT_EQ(2, a.getNumUVCoords());
    EXPECT_EQ(1, b.getNumUVCoords());
}
