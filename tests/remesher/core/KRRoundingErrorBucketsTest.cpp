#include "remesher/core/KRRoundingErrorBuckets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The sum a fresh pass adds up: the errors of the members in item order.
double sequentialSum(const KRRoundingErrorBuckets& buckets, const KRArray<int>& members) {
    double sum = 0.0;
    for (const int item : members) {
        sum += buckets.errorOf(item);
    }
    return sum;
}

TEST(KRRoundingErrorBuckets, ClassesFollowTheLastClassificationAndLeaveRemovedItemsOut) {
    KRRoundingErrorBuckets buckets;
    buckets.reset(6);
    const struct {
        int item;
        double error;
        int bucket;
    } steps[] = {{4, 0.2, 3}, {1, 0.2, 3}, {0, 0.01, 1}, {3, 0.3, 3}, {1, 0.05, 2}, {5, 0.2, 3}, {2, 0.2, 3}};
    for (const auto& s : steps) {
        buckets.classify(s.item, s.error, s.bucket);
    }
    buckets.remove(5);
    KRArray<int> members;
    EXPECT_DOUBLE_EQ(buckets.membersInItemOrder(3, members), 0.2 + 0.3 + 0.2);
    EXPECT_EQ(members, (KRArray<int>{2, 3, 4}));
    EXPECT_EQ(buckets.count(3), 3);
    EXPECT_EQ(buckets.count(2), 1);
    // Equal errors go smaller item first; a taken item leaves the order.
    EXPECT_EQ(buckets.smallest(3), 2);
    buckets.remove(2);
    EXPECT_EQ(buckets.smallest(3), 4);
    buckets.remove(4);
    EXPECT_EQ(buckets.smallest(3), 3);
    buckets.remove(3);
    EXPECT_EQ(buckets.smallest(3), -1);
    EXPECT_EQ(buckets.count(3), 0);
    // An item classified again with the same error keeps its one entry.
    buckets.classify(0, 0.01, 1);
    EXPECT_EQ(buckets.smallest(1), 0);
    buckets.remove(0);
    EXPECT_EQ(buckets.smallest(1), -1);
}

TEST(KRRoundingErrorBuckets, SumBoundsHoldTheSequentialSumThroughManyMoves) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> error(0.0, 0.5);
    std::uniform_int_distribution<int> pick(0, 1999);
    KRRoundingErrorBuckets buckets;
    buckets.reset(2000);
    for (int step = 0; step < 20000; ++step) {
        const int item = pick(random);
        if (step % 7 == 0) {
            buckets.remove(item);
            continue;
        }
        // Tiny errors too, where truncation to fixed point loses the most.
        const double e = step % 5 == 0 ? std::ldexp(error(random), -100) : error(random);
        buckets.classify(item, e, item % KRRoundingErrorBuckets::kNumBuckets);
    }
    for (int b = 0; b < KRRoundingErrorBuckets::kNumBuckets; ++b) {
        double lo = 0.0;
        double hi = 0.0;
        ASSERT_TRUE(buckets.sumBounds(b, lo, hi));
        KRArray<int> members;
        const double sum = buckets.membersInItemOrder(b, members);
        EXPECT_EQ(sum, sequentialSum(buckets, members));
        EXPECT_EQ(members.size(), buckets.count(b));
        EXPECT_LE(lo, sum) << b;
        EXPECT_GE(hi, sum) << b;
        EXPECT_LT(hi - lo, 1e-9 * sum) << b;
        double previous = -1.0;
        for (int i = buckets.smallest(b); i != -1; i = buckets.smallest(b)) {
            EXPECT_GE(buckets.errorOf(i), previous);
            previous = buckets.errorOf(i);
            buckets.remove(i);
        }
        EXPECT_EQ(buckets.count(b), 0);
    }
}

TEST(KRRoundingErrorBuckets, AClassOfOneHoldsItsErrorWithinOneFixedPointUnit) {
    // The edges of the fixed-point conversion: the largest errors, powers of
    // two around its unit, subnormals and a negative zero.
    const double unit = std::ldexp(1.0, -90);
    const double errors[] = {1.0,
                             std::nextafter(1.0, 0.0),
                             0.5,
                             0.1,
                             unit,
                             3.0 * std::ldexp(1.0, -91),
                             std::nextafter(unit, 0.0),
                             std::ldexp(1.0, -1000),
                             std::numeric_limits<double>::denorm_min(),
                             0.0,
                             -0.0};
    for (const double e : errors) {
        KRRoundingErrorBuckets buckets;
        buckets.reset(1);
        buckets.classify(0, e, 0);
        double lo = 0.0;
        double hi = 0.0;
        ASSERT_TRUE(buckets.sumBounds(0, lo, hi)) << e;
        EXPECT_LE(lo, e) << e;
        EXPECT_GE(hi, e) << e;
        EXPECT_LE(hi - lo, unit * 1.01 + e * 1e-14) << e;
        // Taken out, the class's fixed sum is back at exactly 0.
        buckets.remove(0);
        ASSERT_TRUE(buckets.sumBounds(0, lo, hi)) << e;
        EXPECT_EQ(lo, 0.0) << e;
        EXPECT_EQ(hi, 0.0) << e;
    }
}

TEST(KRRoundingErrorBuckets, ANonFiniteErrorLeavesTheSumUnknownUntilItGoes) {
    KRRoundingErrorBuckets buckets;
    buckets.reset(3);
    buckets.classify(0, 0.1, 7);
    buckets.classify(1, std::numeric_limits<double>::quiet_NaN(), 7);
    buckets.classify(2, 0.05, 7);
    double lo = 0.0;
    double hi = 0.0;
    EXPECT_FALSE(buckets.sumBounds(7, lo, hi));
    EXPECT_EQ(buckets.smallest(7), 2);
    buckets.remove(2);
    EXPECT_EQ(buckets.smallest(7), 0);
    buckets.remove(0);
    EXPECT_EQ(buckets.smallest(7), 1);
    buckets.remove(1);
    EXPECT_TRUE(buckets.sumBounds(7, lo, hi));
    EXPECT_EQ(hi, 0.0);
}

}  // namespace
