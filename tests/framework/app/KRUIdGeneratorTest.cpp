/*
 * Checks a generator that counts upward and keeps released ids on a linked free list, which it
 * empties before it raises the counter. The tests take and release ids in a chosen order and read
 * the counter and the length of the list in between. Copying, clearing and the largest possible id
 * are covered too, and the last test looks at the list's node type alone.
 */
#include "framework/app/KRUIdGenerator.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

std::vector<unsigned int> take(KRUIdGenerator& gen, int n) {
    std::vector<unsigned int> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(gen.getNewUId());
    }
    return ids;
}

}  // namespace

TEST(KRUIdGeneratorTest, CountsUpAndReusesReleasedIdsLatestFirst) {
    KRUIdGenerator gen;
    EXPECT_EQ(take(gen, 3), (std::vector<unsigned int>{0, 1, 2}));
    gen.releaseUId(2);
    // 2 was the last id handed out, so its release lowers the counter from 3 to 2 and puts nothing
    // on the list.
    EXPECT_EQ(gen.getUIDMaxCount(), 2u);
    EXPECT_EQ(gen.getNumFreeUIds(), 0);
    gen.releaseUId(0);
    EXPECT_EQ(gen.getNumFreeUIds(), 1);
    EXPECT_EQ(take(gen, 2), (std::vector<unsigned int>{0, 2}));

    take(gen, 3);  // 3, 4, 5
    gen.releaseUId(1);
    gen.releaseUId(3);
    // The list got 1 and then 3, so 3 comes out first; once it is empty the counter supplies 6.
    EXPECT_EQ(take(gen, 3), (std::vector<unsigned int>{3, 1, 6}));
    EXPECT_TRUE(gen.getThisUId(1));
    EXPECT_EQ(gen.getUIDMaxCount(), 7u);
}

TEST(KRUIdGeneratorTest, CopiesKeepTheFreeListInOrder) {
    KRUIdGenerator gen;
    take(gen, 6);
    gen.releaseUId(1);
    gen.releaseUId(3);
    gen.releaseUId(0);

    KRUIdGenerator copy(gen);
    KRUIdGenerator assigned;
    // This generator gets a counter and a free list of its own, which the assignment must replace.
    take(assigned, 4);
    assigned.releaseUId(2);
    assigned = gen;
    KRUIdGenerator& self = gen;
    gen = self;
    for (KRUIdGenerator* g : {&gen, &copy, &assigned}) {
        EXPECT_EQ(g->getUIDMaxCount(), 6u);
        // 0, 3 and 1 come from the list and 6 from the counter. The three generators can only
        // agree if each has its own nodes.
        EXPECT_EQ(take(*g, 4), (std::vector<unsigned int>{0, 3, 1, 6}));
    }
}

TEST(KRUIdGeneratorTest, ClearForgetsEverything) {
    KRUIdGenerator gen;
    take(gen, 4);
    gen.releaseUId(1);
    gen.clear();
    EXPECT_EQ(gen.getUIDMaxCount(), 0u);
    EXPECT_EQ(gen.getNumFreeUIds(), 0);
    EXPECT_EQ(gen.getNewUId(), 0u);
}

// The largest id released while the counter is 0 must not be taken for the
// last id handed out (id + 1 wrapping to 0).
TEST(KRUIdGeneratorTest, ReleasingTheLargestIdDoesNotWrapTheCounter) {
    KRUIdGenerator gen;
    gen.releaseUId(UINT_MAX);
    EXPECT_EQ(gen.getUIDMaxCount(), 0u);
    EXPECT_EQ(gen.getNewUId(), UINT_MAX);
    EXPECT_EQ(gen.getNewUId(), 0u);
}

TEST(KRUIdGeneratorTest, FreeUIdItemClearsBothFields) {
    KRFreeUIdItem next;
    KRFreeUIdItem item;
    EXPECT_EQ(item.m_uid, 0u);
    EXPECT_EQ(item.m_next, nullptr);
    item.m_uid = 7;
    item.m_next = &next;
    KRFreeUIdItem copy(item);
    EXPECT_EQ(copy.m_uid, 7u);
    EXPECT_EQ(copy.m_next, &next);
    item.clear();
    EXPECT_EQ(item.m_uid, 0u);
    EXPECT_EQ(item.m_next, nullptr);
}
