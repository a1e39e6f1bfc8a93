/*
 * Checks flags held as one stamp per item: an item is flagged while its stamp equals the current
 * one, so clearing normally just moves the current stamp on. The typed tests cover the public
 * calls; a subclass then sets the current stamp next to its limits, where clearing may have to
 * rewrite the items.
 */
#include "framework/core/KRIncrFlagArray.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Gives tests the stamp state, to reach the wrap without billions of clears.
template <typename T>
class KRTestFlags : public KRIncrFlagArray<T> {
public:
    // The this-> is needed because the base class depends on T, so its members are not found by
    // plain name.
    void setCurrentStamp(T stamp) { this->m_currentStamp = stamp; }
    T currentStamp() const { return this->m_currentStamp; }
    T stamp(long long i) const { return this->m_stamps[i]; }
};

template <typename T>
class KRIncrFlagArrayTest : public testing::Test {};
typedef testing::Types<int, unsigned int> StampTypes;
TYPED_TEST_SUITE(KRIncrFlagArrayTest, StampTypes);

}  // namespace

TYPED_TEST(KRIncrFlagArrayTest, ResetAndClearAllUnflagEveryItem) {
    KRIncrFlagArray<TypeParam> flags;
    flags.reset(4);
    EXPECT_EQ(flags.size(), 4);
    flags.setFlag(1);
    flags.setFlag(3);
    for (long long i = 0; i < 4; ++i) {
        EXPECT_EQ(flags.isFlagged(i), i == 1 || i == 3) << i;
    }
    flags.clearAll();
    flags.setFlag(0);
    for (long long i = 0; i < 4; ++i) {
        EXPECT_EQ(flags.isFlagged(i), i == 0) << i;
    }
    flags.reset(4);
    EXPECT_FALSE(flags.isFlagged(0));
    flags.reset(2);
    EXPECT_EQ(flags.size(), 2);
    EXPECT_FALSE(flags.isFlagged(1));
}

TYPED_TEST(KRIncrFlagArrayTest, FlagOnceHandlesEachItemOncePerReset) {
    KRIncrFlagArray<TypeParam> flags;
    flags.reset(3);
    EXPECT_TRUE(flags.flagOnce(2));
    EXPECT_FALSE(flags.flagOnce(2));
    flags.reset(3);
    EXPECT_TRUE(flags.flagOnce(2));
}

TYPED_TEST(KRIncrFlagArrayTest, StampWrapRewritesTheStamps) {
    // The last stamp before the wrap to 0: UINT_MAX, or -1 for int after the
    // negative values.
    const TypeParam lastStamp = static_cast<TypeParam>(-1);
    for (bool viaReset : {false, true}) {
        KRTestFlags<TypeParam> flags;
        flags.reset(3);
        // This stores stamp 1, which is also the current stamp after the wrap. Unless the old
        // stamps were rewritten to 0, item 0 would come back as flagged.
        flags.setFlag(0);
        flags.setCurrentStamp(lastStamp);
        flags.setFlag(1);
        if (viaReset) {
            flags.reset(3);
        } else {
            flags.clearAll();
        }
        EXPECT_EQ(flags.currentStamp(), 1);
        for (long long i = 0; i < 3; ++i) {
            EXPECT_EQ(flags.stamp(i), 0) << i;
            EXPECT_FALSE(flags.isFlagged(i)) << i;
        }
    }
}

TEST(KRIncrFlagArrayTest, IntStampPassesIntoTheNegativeValues) {
    KRTestFlags<int> flags;
    flags.reset(1);
    flags.setFlag(0);
    flags.setCurrentStamp(INT_MAX);
    // INT_MAX steps to INT_MIN, not to 0, so nothing is rewritten: the item keeps its stamp 1,
    // which no longer matches.
    flags.clearAll();
    EXPECT_EQ(flags.currentStamp(), INT_MIN);
    EXPECT_EQ(flags.stamp(0), 1);
    EXPECT_FALSE(flags.isFlagged(0));
}
