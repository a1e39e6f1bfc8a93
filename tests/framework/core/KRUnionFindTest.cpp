#include "framework/core/KRUnionFind.h"

#include <gtest/gtest.h>

// Sets joined pair by pair are named by their smallest member; a reset
// starts again from sets of one.
TEST(KRUnionFindTest, JoinedSetsAreNamedByTheirSmallestMember) {
    KRUnionFind sets(6);
    sets.join(4, 2);
    sets.join(5, 4);
    sets.join(1, 3);
    EXPECT_EQ(sets.find(5), 2);
    EXPECT_EQ(sets.find(4), 2);
    EXPECT_EQ(sets.find(3), 1);
    EXPECT_EQ(sets.find(0), 0);
    sets.join(3, 5);
    EXPECT_EQ(sets.find(2), 1);
    sets.reset(3);
    EXPECT_EQ(sets.find(2), 2);
}
