/*
 * Tests the record that remembers which vertices listed moves have touched and which faces and
 * edges need a refresh because of them. A record takes a vertex list first; its face set and two
 * edge sets are filled later, on request, from the topology of a mesh, and growing the vertices
 * outdates them again. The later tests go through a move, which either hands its own record to a
 * cache by counted pointer or grows the record the cache already holds, so that several moves can
 * end in one refresh.
 */
#include "KRMeshItemSetsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRLocalPointModifInvalidFlags.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

using KRMeshItemSetsTestSupport::edgesOf;

namespace {

// Goes through the bool array because the list form may be out of date: an update or an extend
// leaves m_listCurrent false.
KRArray<int> setIndices(const KRFlaggedIndexArray<int>& set) {
    return KRMeshItemSetsTestSupport::setIndices(set.getBoolArray());
}

// A stand-in for a cache with a local refresh pending.
struct PendingHolder {
    KRCountedPtr<KRLocalPointModifInvalidFlags> pending;
};

// Plays the part of a listed move telling one or two caches about itself. The move keeps only the
// address of the vertex array, so the array must stay alive while the move is in use. Both holders
// are passed to the same move, which lets the tests see whether they end up with one record.
void announce(KRSetVerticesData& move, KRArray<int>& vertices, PendingHolder& a, PendingHolder* b = nullptr) {
    move.vertexIndices = &vertices;
    move.someVerticesOnly = true;
    move.updateLocalPointModifInvalidFlagsPtr(nullptr, &a.pending);
    if (b != nullptr) {
        move.updateLocalPointModifInvalidFlagsPtr(nullptr, &b->pending);
    }
}

}  // namespace

// In a new set both forms count as current although neither array exists: null pointers together
// with current marks stand for the empty set.
TEST(KRLocalPointModifInvalidFlagsTest, NewRecordHasFourEmptyCurrentSets) {
    KRLocalPointModifInvalidFlags record;
    for (const KRFlaggedIndexArray<int>* set :
         {&record.invalidVertices, &record.invalidFaces, &record.invalidEdgesFromVtx, &record.invalidEdgesFromFac}) {
        EXPECT_TRUE(set->m_bitsCurrent);
        EXPECT_TRUE(set->m_listCurrent);
        EXPECT_EQ(nullptr, set->m_bits);
        EXPECT_EQ(nullptr, set->m_list);
    }
    EXPECT_FALSE(record.facesOutdated || record.edgesFromVtxOutdated || record.edgesFromFacOutdated);
}

TEST(KRLocalPointModifInvalidFlagsTest, DerivedSetsOfTheCentreOfAGrid) {
    // Vertex 4 is the centre of the 2 x 2 grid: every face touches it; its
    // four edges are the inner cross; the faces' edges are all twelve.
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRLocalPointModifInvalidFlags record;
    record.setInvalidVertices({4});
    // Setting the vertices computes nothing; it only marks the three derived sets as outdated.
    EXPECT_TRUE(record.facesOutdated && record.edgesFromVtxOutdated && record.edgesFromFacOutdated);
    // Called without updateFaces before it: the edges of the faces depend on the face set, so this
    // update has to fill that set on its way.
    record.updateEdgesFromFac(*grid);
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3}), setIndices(record.invalidFaces)) << "faces computed first";
    // The grid has 3 rows of 2 edges and 3 columns of 2 edges, 12 in all, and the four faces
    // around vertex 4 cover them.
    EXPECT_EQ(12, setIndices(record.invalidEdgesFromFac).size());
    record.updateEdgesFromVtx(*grid);
    EXPECT_EQ(edgesOf(*grid, {{1, 4}, {3, 4}, {4, 5}, {4, 7}}), setIndices(record.invalidEdgesFromVtx));
    EXPECT_TRUE(record.invalidEdgesFromVtx.m_bitsCurrent);
    // The update writes the bits only, so the list form is left out of date.
    EXPECT_FALSE(record.invalidEdgesFromVtx.m_listCurrent);
}

TEST(KRLocalPointModifInvalidFlagsTest, DerivedSetsOfACornerOfAnNGonMesh) {
    // Vertex 2 of the mixed mesh lies on the triangle and the quad.
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    KRLocalPointModifInvalidFlags record;
    record.setInvalidVertices({2});
    record.updateFaces(*mesh);
    EXPECT_EQ(KRArray<int>({0, 1}), setIndices(record.invalidFaces));
    record.updateEdgesFromVtx(*mesh);
    EXPECT_EQ(edgesOf(*mesh, {{0, 2}, {1, 2}, {2, 4}}), setIndices(record.invalidEdgesFromVtx));
    record.updateEdgesFromFac(*mesh);
    // The triangle has 3 edges and the quad 4; they share edge 1-2, which counts once, giving 6.
    EXPECT_EQ(edgesOf(*mesh, {{0, 2}, {1, 2}, {0, 1}, {1, 3}, {3, 4}, {2, 4}}), setIndices(record.invalidEdgesFromFac));
}

TEST(KRLocalPointModifInvalidFlagsTest, EmptyVertexListGivesEmptyDerivedSets) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRLocalPointModifInvalidFlags record;
    // An empty list is a valid input: the updates must still run through and leave sets that can
    // be read.
    record.setInvalidVertices({});
    record.updateFaces(*grid);
    record.updateEdgesFromVtx(*grid);
    record.updateEdgesFromFac(*grid);
    EXPECT_TRUE(setIndices(record.invalidFaces).empty());
    EXPECT_TRUE(setIndices(record.invalidEdgesFromVtx).empty());
    EXPECT_TRUE(setIndices(record.invalidEdgesFromFac).empty());
}

TEST(KRLocalPointModifInvalidFlagsTest, ExtendGrowsTheBitsAndSkipsNegativeIndices) {
    KRLocalPointModifInvalidFlags record;
    record.setInvalidVertices({1, 3});
    record.extend(KRArray<int>({-4, 40}));
    EXPECT_TRUE(record.invalidVertices.m_bitsCurrent);
    EXPECT_FALSE(record.invalidVertices.m_listCurrent);
    // The highest index is 40, so the bits need 41 entries; -4 is dropped instead of being used as
    // an index.
    EXPECT_EQ(41, record.invalidVertices.m_bits->size());
    EXPECT_EQ(KRArray<int>({1, 3, 40}), setIndices(record.invalidVertices));

    KRLocalPointModifInvalidFlags other;
    // Extending a record that never had its vertices set must work as well, starting from the
    // empty set.
    other.extend(KRArray<int>({7}));
    KRLocalPointModifInvalidFlags united;
    united.setInvalidVertices({2});
    // The overload taking a record merges its vertices: 2, then 7, then 1, 3 and 40.
    united.extend(other);
    united.extend(record);
    EXPECT_EQ(KRArray<int>({1, 2, 3, 7, 40}), setIndices(united.invalidVertices));
}

TEST(KRLocalPointModifInvalidFlagsTest, GrowingTheVerticesOutdatesTheDerivedSets) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRLocalPointModifInvalidFlags record;
    record.setInvalidVertices({0});
    // Fills the face set first, so that the growth below has something stale to drop.
    record.updateFaces(*grid);
    EXPECT_EQ(KRArray<int>({0}), setIndices(record.invalidFaces));
    EXPECT_TRUE(record.facesOutdated) << "the update leaves the mark for every later request";
    record.extend(KRArray<int>({8}));
    EXPECT_EQ(nullptr, record.invalidFaces.m_bits) << "emptied when the vertices grew";
    record.updateFaces(*grid);
    // Vertices 0 and 8 are opposite corners of the grid, each on one face only, hence faces 0 and
    // 3.
    EXPECT_EQ(KRArray<int>({0, 3}), setIndices(record.invalidFaces));
}

TEST(KRLocalPointModifInvalidFlagsTest, CachesWithNothingPendingShareTheMovesRecord) {
    KRArray<int> vertices = {2, 5};
    KRSetVerticesData move;
    PendingHolder normals, centres;
    announce(move, vertices, normals, &centres);
    ASSERT_TRUE(normals.pending);
    EXPECT_EQ(normals.pending.get(), centres.pending.get());
    EXPECT_EQ(move.localInvalidFlags.get(), normals.pending.get());
    // The three references are the move's own pointer and those of the two holders.
    EXPECT_EQ(3, normals.pending->getRefCount());
    EXPECT_EQ(vertices, *normals.pending->invalidVertices.m_list);
}

TEST(KRLocalPointModifInvalidFlagsTest, SecondMoveGrowsAPendingRecordOnce) {
    PendingHolder triangles, centres;
    {
        KRArray<int> first = {1};
        KRSetVerticesData move;
        announce(move, first, triangles, &centres);
    }
    KRLocalPointModifInvalidFlags* pending = triangles.pending.get();
    ASSERT_NE(nullptr, pending);
    EXPECT_EQ(2, pending->getRefCount()) << "the move's own hold ended with the move";

    KRArray<int> second = {6};
    KRSetVerticesData move;
    announce(move, second, triangles, &centres);
    EXPECT_EQ(pending, triangles.pending.get());
    EXPECT_EQ(pending, centres.pending.get());
    // Both holders point to one record. The move notes the records it has grown, so the second
    // holder does not make it add vertex 6 again.
    EXPECT_EQ(1, move.extendedRecords.size()) << "one shared record is grown once";
    EXPECT_FALSE(move.localInvalidFlags) << "no record of its own was needed";
    EXPECT_EQ(KRArray<int>({1, 6}), setIndices(pending->invalidVertices));
}

TEST(KRLocalPointModifInvalidFlagsTest, UnionOfTwoMovesRefreshesAroundBoth) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    PendingHolder cache;
    KRArray<int> first = {0};
    KRSetVerticesData moveA;
    announce(moveA, first, cache);
    KRArray<int> second = {8};
    KRSetVerticesData moveB;
    announce(moveB, second, cache);
    // The faces are computed once, after both moves, so the result must cover vertex 0 of the
    // first and vertex 8 of the second.
    cache.pending->updateFaces(*grid);
    EXPECT_EQ(KRArray<int>({0, 3}), setIndices(cache.pending->invalidFaces));
}

TEST(KRLocalPointModifInvalidFlagsTest, ReleaseMemoryEmptiesEverySet) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRLocalPointModifInvalidFlags record;
    record.setInvalidVertices({4});
    record.updateEdgesFromFac(*grid);
    record.releaseMemory();
    EXPECT_EQ(nullptr, record.invalidVertices.m_list);
    EXPECT_EQ(nullptr, record.invalidFaces.m_bits);
    // The outdated marks are dropped with the arrays: with no vertices left, nothing remains to be
    // derived.
    EXPECT_FALSE(record.facesOutdated || record.edgesFromVtxOutdated || record.edgesFromFacOutdated);
}
