/*
 * Checks a histogram that counts values by power of ten and keeps its counters from the highest
 * power seen downwards. Values go in through addValue and out through removeValue, and the tests
 * then read the counters, the count, the total and the extremes. A counter's index is the top
 * power minus its own power, so it shifts whenever the top changes. Removing a value leaves the
 * top where it was, and clean is what moves it down.
 */
#include "framework/math/KRLogarithmicHistogram.h"

#include <gtest/gtest.h>

#include <limits>

TEST(KRLogarithmicHistogramTest, PowersOfValues) {
    KRLogarithmicHistogram h;
    struct Case {
        double v;
        int power;
    };
    const Case cases[] = {
        {0.5, -1},
        {1.0, 0},
        {9.99, 0},
        {10.0, 1},
        {123.0, 2},
        {0.1, -2},  // exact negative powers of ten fall one lower
        {0.01, -3},
        {0.0, -20},
        {1e-30, -20},
        {1e30, 20},
        {std::numeric_limits<double>::max(), 20},
        {std::numeric_limits<double>::infinity(), 20},
        {std::numeric_limits<double>::quiet_NaN(), -20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.powerOf(c.v), c.power) << c.v;
    }
    // Narrower limits clamp in the same way: 500.0 has power 2 and is reported as 1.
    h.setHistoMinMaxPower(-2, 1);
    EXPECT_EQ(h.powerOf(0.0), -2);
    EXPECT_EQ(h.powerOf(500.0), 1);
}

TEST(KRLogarithmicHistogramTest, CountsHighestPowerFirst) {
    KRLogarithmicHistogram h;
    for (double v : {0.5, 5.0, 50.0, 0.0}) {
        h.addValue(v);
    }
    EXPECT_EQ(h.getTopPower(), 1);
    // Powers 1 down to -20 need 22 counters. 0.0 is clamped to power -20 and so lands at index 1 -
    // (-20) = 21.
    KRArray<int> want(22, 0);
    want[0] = want[1] = want[2] = want[21] = 1;
    EXPECT_EQ(h.getCounters(), want);
    EXPECT_EQ(h.getCount(), 4);
    EXPECT_DOUBLE_EQ(h.getMeanValue(), 55.5 / 4);
    EXPECT_EQ(h.getMinValue(), 0.0);
    EXPECT_EQ(h.getMaxValue(), 50.0);

    struct Case {
        int power, counter, smaller, greater;
    };
    // A counter of -1 means the power lies outside the stored range, while 0 is a stored but empty
    // counter, as at -5. Both cumulative counts include the power itself: at 0, smaller covers
    // 5.0, 0.5 and 0.0.
    const Case cases[] = {
        {0, 1, 3, 2}, {1, 1, 4, 1}, {5, -1, 4, 0}, {-20, 1, 1, 4}, {-21, -1, 0, 4}, {-5, 0, 1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.getCounter(c.power), c.counter) << c.power;
        EXPECT_EQ(h.getNumEqualOrSmaller(c.power), c.smaller) << c.power;
        EXPECT_EQ(h.getNumEqualOrGreater(c.power), c.greater) << c.power;
    }
}

TEST(KRLogarithmicHistogramTest, IgnoresNegativeAndNonFiniteValues) {
    const double values[] = {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : values) {
        KRLogarithmicHistogram h;
        h.addValue(5.0);
        h.addValue(v);
        // Both calls have to skip the value: a NaN or an infinity let into the total could not be
        // subtracted out again.
        h.removeValue(v);
        EXPECT_EQ(h.getCount(), 1) << v;
        EXPECT_EQ(h.getCounters(), KRArray<int>{1}) << v;
        EXPECT_EQ(h.getTotal(), 5.0) << v;
    }
}

TEST(KRLogarithmicHistogramTest, RemoveThenCleanDropsTheEmptyTop) {
    KRLogarithmicHistogram h;
    for (double v : {500.0, 5.0, 0.5}) {
        h.addValue(v);
    }
    h.removeValue(500.0);
    EXPECT_EQ(h.getCount(), 2);
    EXPECT_EQ(h.getTotal(), 5.5);
    EXPECT_EQ(h.getMaxValue(), 500.0);  // minimum and maximum stay
    // The counters still run from power 2 to -1, since removeValue lowers a counter but does not
    // shorten the array.
    EXPECT_EQ(h.getCounters(), (KRArray<int>{0, 0, 1, 1}));
    h.clean(-1);
    EXPECT_EQ(h.getTopPower(), 0);
    EXPECT_EQ(h.getCounters(), (KRArray<int>{1, 1}));
}

TEST(KRLogarithmicHistogramTest, RemovingANeverAddedValueChangesNothing) {
    KRLogarithmicHistogram h;
    h.addValue(5.0);
    h.addValue(500.0);
    const double absent[] = {50.0, 5e6, 0.001};  // an empty counter, above the top, below the last
    for (double v : absent) {
        h.removeValue(v);
        EXPECT_EQ(h.getCount(), 2) << v;
        EXPECT_EQ(h.getCounters(), (KRArray<int>{1, 0, 1})) << v;
    }
}

TEST(KRLogarithmicHistogramTest, CleanFoldsTheTailIntoTheIndex) {
    KRLogarithmicHistogram h;
    for (double v : {5000.0, 5.0, 5.0, 0.5, 0.05}) {
        h.addValue(v);
    }
    h.removeValue(5000.0);
    // Powers 3 .. -2: 0, 0, 0, 2, 1, 1.
    h.clean(1);
    // Index 1 is counted after the three leading zeros are gone: 2, 1, 1 becomes 2, 1 + 1.
    EXPECT_EQ(h.getTopPower(), 0);
    EXPECT_EQ(h.getCounters(), (KRArray<int>{2, 2}));
    EXPECT_EQ(h.getNumEqualOrSmaller(0), 4);  // no value lost

    for (int index : {5, 2, -7}) {
        h.clean(index);  // outside the counters: only the leading zeros go
        EXPECT_EQ(h.getCounters(), (KRArray<int>{2, 2})) << index;
    }

    KRLogarithmicHistogram empty;
    empty.addValue(5.0);
    empty.removeValue(5.0);
    empty.clean(-1);  // all-zero counters are left as they are
    EXPECT_EQ(empty.getCounters(), KRArray<int>{0});
}

TEST(KRLogarithmicHistogramTest, ClearKeepsStorageDestroyReleasesIt) {
    KRLogarithmicHistogram h;
    // Set away from the defaults so that the -20 and 20 below show clear resetting the limits.
    h.setHistoMinMaxPower(-3, 3);
    h.addValue(5.0);
    h.addValue(0.0);
    h.clear();
    EXPECT_TRUE(h.getCounters().empty());
    EXPECT_GT(h.getCounters().capacity(), 0);
    EXPECT_EQ(h.getTopPower(), 0);
    EXPECT_EQ(h.getMinPower(), -20);
    EXPECT_EQ(h.getMaxPower(), 20);
    EXPECT_EQ(h.getCount(), 0);
    EXPECT_EQ(h.getMinValue(), 1e100);
    h.addValue(5.0);
    h.destroy();
    EXPECT_EQ(h.getCounters().capacity(), 0);
    EXPECT_EQ(h.getCount(), 0);
}
