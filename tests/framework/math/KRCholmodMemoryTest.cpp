/*
 * Checks a pool that holds on to large freed blocks and hands them out again, through its static
 * allocate, reallocate, free and release calls. The tests recognise reuse by comparing pointers
 * and watch the pool through keptBytes. Because the pool is shared by the whole process, the
 * fixture empties it before and after each test.
 */
#include "KRCholmodMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kMB = 1 << 20;

class KRCholmodMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { KRCholmodMemory::release(); }
    void TearDown() override { KRCholmodMemory::release(); }
};

}  // namespace

TEST_F(KRCholmodMemoryTest, ALargeFreedBlockServesTheNextRequestItFitsAndSmallOnesAreNotKept) {
    void* first = KRCholmodMemory::allocate(3 * kMB);
    ASSERT_NE(nullptr, first);
    std::memset(first, 7, 3 * kMB);
    KRCholmodMemory::free(first);
    EXPECT_GE(KRCholmodMemory::keptBytes(), 3 * kMB);
    // A little larger, as the next factor of a growing system is: the
    // power-of-two block still holds it.
    void* second = KRCholmodMemory::allocate(3 * kMB + 12345);
    EXPECT_EQ(first, second);
    EXPECT_EQ(0u, KRCholmodMemory::keptBytes());
    KRCholmodMemory::free(second);

    void* tiny = KRCholmodMemory::allocate(100);
    ASSERT_NE(nullptr, tiny);
    KRCholmodMemory::free(tiny);
    EXPECT_GE(KRCholmodMemory::keptBytes(), 3 * kMB);
    EXPECT_LT(KRCholmodMemory::keptBytes(), 5 * kMB) << "the tiny block went back to malloc";
    KRCholmodMemory::release();
    // A request far smaller than every kept block gets a block of its own.
    void* large = KRCholmodMemory::allocate(16 * kMB);
    KRCholmodMemory::free(large);
    void* small = KRCholmodMemory::allocate(kMB);
    EXPECT_NE(large, small);
    KRCholmodMemory::free(small);
}

TEST_F(KRCholmodMemoryTest, ZeroedBlocksAreZeroWhenTheyComeFromThePool) {
    void* block = KRCholmodMemory::allocate(2 * kMB);
    ASSERT_NE(nullptr, block);
    std::memset(block, 0xAB, 2 * kMB);
    KRCholmodMemory::free(block);
    // 262144 items of 8 bytes make exactly the 2 MB dirtied above. The pointer check matters: a
    // fresh block might happen to be zero and would prove nothing about clearing.
    unsigned char* zeroed = static_cast<unsigned char*>(KRCholmodMemory::allocateZeroed(kMB / 4, 8));
    ASSERT_EQ(block, zeroed);
    for (size_t i = 0; i < 2 * kMB; i += 4093) {
        ASSERT_EQ(0, zeroed[i]) << i;
    }
    KRCholmodMemory::free(zeroed);
    // Half the size_t range times 4 is about twice what the type holds, so the product must be
    // detected and answered with null.
    EXPECT_EQ(nullptr, KRCholmodMemory::allocateZeroed(~size_t{0} / 2, 4)) << "a size that overflows";
}

TEST_F(KRCholmodMemoryTest, AFullPoolKeepsItsLargestBlocksAndReleaseEmptiesIt) {
    std::vector<void*> blocks;
    // Everything is allocated before the first free, so no block is reused early. The two small
    // blocks enter the pool first and must later give way to 4 MB ones; the total below is out of
    // reach while either remains.
    for (int i = 0; i < KRCholmodMemory::kPoolSlots + 2; ++i) {
        blocks.push_back(KRCholmodMemory::allocate((i < 2 ? 1 : 4) * kMB));
    }
    for (void* block : blocks) {
        KRCholmodMemory::free(block);
    }
    EXPECT_GE(KRCholmodMemory::keptBytes(), KRCholmodMemory::kPoolSlots * 4 * kMB) << "the two 1 MB blocks went";
    // A null pointer makes reallocate act as a plain allocation.
    void* reallocated = KRCholmodMemory::reallocate(nullptr, 4 * kMB);
    ASSERT_NE(nullptr, reallocated);
    reallocated = KRCholmodMemory::reallocate(reallocated, 9 * kMB);
    ASSERT_NE(nullptr, reallocated);
    KRCholmodMemory::free(reallocated);
    KRCholmodMemory::release();
    EXPECT_EQ(0u, KRCholmodMemory::keptBytes());
}
