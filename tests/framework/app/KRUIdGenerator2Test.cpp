/*
 * Checks a generator that marks each id of an array as used or free and keeps a search mark from
 * which it looks for the next free id. Each test builds its own generator, asks it for ids through
 * take() or directly, and compares the ids and the size of the array. Growth, release, resizing,
 * copying and swapping are all judged by which id comes next.
 */
#include "framework/app/KRUIdGenerator2.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<unsigned int> take(KRUIdGenerator2& gen, int n) {
    std::vector<unsigned int> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(gen.getNewUId());
    }
    return ids;
}

}  // namespace

TEST(KRUIdGenerator2Test, HandsOutTheLowestFreeIdAndGrowsByTen) {
    KRUIdGenerator2 gen;
    EXPECT_EQ(gen.getNumKnownUIds(), 0);
    EXPECT_EQ(gen.getNewUId(), 0u);
    EXPECT_EQ(gen.getNumKnownUIds(), 10);
    EXPECT_EQ(take(gen, 2), (std::vector<unsigned int>{1, 2}));
    gen.releaseUId(1);
    EXPECT_FALSE(gen.isUIdUsed(1));
    // Releasing 1 brings the search back to it; 2 is still in use, so the id after 1 is 3.
    EXPECT_EQ(take(gen, 2), (std::vector<unsigned int>{1, 3}));
    EXPECT_EQ(take(gen, 6), (std::vector<unsigned int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(gen.getNumKnownUIds(), 10);
    EXPECT_EQ(gen.getNewUId(), 10u);
    EXPECT_EQ(gen.getNumKnownUIds(), 20);
}

TEST(KRUIdGenerator2Test, ClaimingAGivenId) {
    KRUIdGenerator2 gen;
    EXPECT_TRUE(gen.getThisUId(25));
    // Growing from 0 by ten would not reach id 25, so the array gets 25 + 1 = 26 places.
    EXPECT_EQ(gen.getNumKnownUIds(), 26);
    EXPECT_FALSE(gen.getThisUId(25));
    // Within the array, the search mark does not move: 0 is still next.
    EXPECT_TRUE(gen.getThisUId(3));
    EXPECT_EQ(take(gen, 4), (std::vector<unsigned int>{0, 1, 2, 4}));
    // Just beyond the array it grows by ten at least.
    EXPECT_TRUE(gen.getThisUId(26));
    // 26 + 10 = 36, which is more than the 27 places that id 26 needs.
    EXPECT_EQ(gen.getNumKnownUIds(), 36);
}

TEST(KRUIdGenerator2Test, ReleasingAnIdBeyondTheArrayDoesNothing) {
    KRUIdGenerator2 gen;
    take(gen, 3);
    gen.releaseUId(4000000000u);
    gen.releaseUId(10);
    EXPECT_EQ(gen.getNumKnownUIds(), 10);
    EXPECT_EQ(gen.getNewUId(), 3u);
}

TEST(KRUIdGenerator2Test, ReserveResizesAndClearForgetsEverything) {
    KRUIdGenerator2 gen;
    take(gen, 5);
    gen.reserve(40);
    EXPECT_EQ(gen.getNumKnownUIds(), 40);
    EXPECT_EQ(gen.getNewUId(), 5u);
    gen.reserve(3);
    EXPECT_EQ(gen.getNumKnownUIds(), 3);
    // The ids past the new size are gone; the next one is the first beyond.
    EXPECT_EQ(gen.getNewUId(), 3u);
    EXPECT_EQ(gen.getNewUId(), 4u);
    EXPECT_THROW(gen.reserve(-1), std::length_error);

    gen.clear();
    EXPECT_EQ(gen.getNumKnownUIds(), 0);
    EXPECT_EQ(gen.getDynMemoryUsed(), 0);
    EXPECT_EQ(gen.getMemoryUsed(), 8);
    EXPECT_EQ(gen.getNewUId(), 0u);
}

TEST(KRUIdGenerator2Test, CopyAndSwapCarryTheIdsAndTheSearchMark) {
    KRUIdGenerator2 a;
    take(a, 4);
    a.releaseUId(1);
    KRUIdGenerator2 copy(a);
    KRUIdGenerator2 assigned;
    assigned = a;
    EXPECT_EQ(copy.getNewUId(), 1u);
    EXPECT_EQ(assigned.getNewUId(), 1u);
    EXPECT_EQ(a.getNewUId(), 1u);

    KRUIdGenerator2 b;
    b.getThisUId(30);
    swap(a, b);
    EXPECT_EQ(a.getNumKnownUIds(), 31);
    EXPECT_EQ(a.getNewUId(), 0u);
    // b now has the state of a, where 0 to 3 are in use since a took 1 again, so 4 is next.
    EXPECT_EQ(b.getNewUId(), 4u);
    EXPECT_GT(a.getDynMemoryUsed(), 0);
}
