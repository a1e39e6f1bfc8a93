/*
 * Checks KRHistogram's binning through its accessors. A value goes to the bin its step size
 * selects, counters cover one contiguous run starting at getFirstBin(), and the lookups turn a
 * value or an index back into a count. The step size has to be set before values are added,
 * because it decides their bins. The tests also cover the state that clear() resets and values
 * that get no bin.
 */
#include "framework/math/KRHistogram.h"

#include <gtest/gtest.h>

#include <limits>

// Widened to double, 0.1f is 0.10000000149011612, so bin edges lie slightly above the multiples of
// 0.1.
static_assert(KRHistogram::s_defaultStepSize == static_cast<double>(0.1f), "single-precision 0.1");

TEST(KRHistogramTest, DefaultsAndClear) {
    KRHistogram h;
    EXPECT_EQ(h.getStepSize(), 0.10000000149011612);
    EXPECT_TRUE(h.getCounters().empty());
    EXPECT_EQ(h.getScopeMin(), -10000.0);
    EXPECT_EQ(h.getScopeMax(), 10000.0);
    EXPECT_EQ(h.getMinValue(), 1e100);
    EXPECT_EQ(h.getMaxValue(), 0.0);
    EXPECT_EQ(h.getMeanValue(), 0.0);

    h.setStepSize(2.0);
    h.setHistoScope(-3, 7);
    EXPECT_EQ(h.getScopeMin(), -3.0);
    EXPECT_EQ(h.getScopeMax(), 7.0);
    h.addValue(9.0);
    h.addValue(3.0);
    h.clear();
    EXPECT_TRUE(h.getCounters().empty());
    EXPECT_EQ(h.getFirstBin(), 0);
    EXPECT_EQ(h.getCount(), 0);
    EXPECT_EQ(h.getTotal(), 0.0);
    EXPECT_EQ(h.getScopeMin(), -10000.0);
    EXPECT_EQ(h.getMinValue(), 1e100);
    EXPECT_EQ(h.getMaxValue(), 0.0);
    EXPECT_EQ(h.getStepSize(), 2.0);  // kept
}

TEST(KRHistogramTest, CountsInFixedWidthBins) {
    KRHistogram h;
    for (double v : {0.05, 0.15, 0.15, 0.95}) {
        h.addValue(v);
    }
    // With a step near 0.1, 0.15 falls in bin 1 and 0.95 in bin 9, which makes ten counters.
    EXPECT_EQ(h.getCounters(), (KRArray<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(h.getFirstBin(), 0);
    EXPECT_EQ(h.getCount(), 4);
    EXPECT_DOUBLE_EQ(h.getMeanValue(), 0.325);
    EXPECT_EQ(h.getMinValue(), 0.05);
    EXPECT_EQ(h.getMaxValue(), 0.95);
    EXPECT_EQ(h.getCounter(0.15), 2);
    EXPECT_EQ(h.getCounter(0.35), 0);
    // 5.0 would be bin 50, past the ten counters: -1 tells this apart from an empty bin inside the
    // run, which gives 0.
    EXPECT_EQ(h.getCounter(5.0), -1);
    EXPECT_EQ(h.getCounter2(9), 1);
    EXPECT_EQ(h.getCounter2(10), -1);
    EXPECT_EQ(h.getCounter2(-1), -1);

    struct Case {
        double v;
        int smaller, greater;
    };
    // The bin of v counts on both sides: for 0.15, 1 + 2 = 3 smaller and 2 + 1 = 3 greater, more
    // than the four values together.
    const Case cases[] = {
        {0.15, 3, 3}, {0.0, 1, 4},   {-1.0, 0, 4},   {0.95, 4, 1},
        {50.0, 4, 0}, {1e300, 4, 0}, {-1e300, 0, 4}, {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.getNumEqualOrSmaller(c.v), c.smaller) << c.v;
        EXPECT_EQ(h.getNumEqualOrGreater(c.v), c.greater) << c.v;
    }
}

TEST(KRHistogramTest, GrowsDownwardAndUpward) {
    KRHistogram h;
    h.setStepSize(1.0);
    h.addValue(5.5);
    // The run starts at bin 0 even though the first value lands in bin 5.
    EXPECT_EQ(h.getFirstBin(), 0);
    EXPECT_EQ(h.getCounters(), (KRArray<int>{0, 0, 0, 0, 0, 1}));

    h.addValue(2.0);
    EXPECT_EQ(h.getCounters(), (KRArray<int>{0, 0, 1, 0, 0, 1}));

    // Bins below the first one only arise from a negative step.
    KRHistogram low;
    low.setStepSize(-1.0);
    low.addValue(3.0);  // bin -3
    EXPECT_EQ(low.getFirstBin(), -3);
    EXPECT_EQ(low.getCounters(), (KRArray<int>{1, 0, 0}));
    low.addValue(5.0);  // bin -5: the counters move up by two
    EXPECT_EQ(low.getFirstBin(), -5);
    EXPECT_EQ(low.getCounters(), (KRArray<int>{1, 0, 1, 0, 0}));
    low.addValue(0.0);  // bin 0
    EXPECT_EQ(low.getCounters(), (KRArray<int>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(low.getCounter(5.0), 1);
    EXPECT_EQ(low.getCount(), 3);
}

TEST(KRHistogramTest, IgnoresValuesWithoutABin) {
    const double inf = std::numeric_limits<double>::infinity();
    // With a positive step even -1e-9 is ignored; it must not be rounded into bin 0.
    const double values[] = {-1.0, -1e-9, std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300};
    for (double v : values) {
        KRHistogram h;
        h.addValue(v);
        EXPECT_EQ(h.getCount(), 0) << v;
        EXPECT_TRUE(h.getCounters().empty()) << v;
        EXPECT_EQ(h.getTotal(), 0.0) << v;
    }
    KRHistogram flat;
    // A zero step gives no value a bin, 0.0 included.
    flat.setStepSize(0.0);
    flat.addValue(0.0);
    flat.addValue(3.0);
    EXPECT_EQ(flat.getCount(), 0);
    EXPECT_EQ(flat.getCounter(3.0), -1);
}

TEST(KRHistogramTest, CleanChangesNothing) {
    KRHistogram h;
    h.addValue(0.35);
    const KRArray<int> before = h.getCounters();
    h.clean(0);
    h.clean(-1);
    EXPECT_EQ(h.getCounters(), before);
}
