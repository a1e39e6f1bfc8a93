#include "remesher/param/KRDeviationCost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CostCase {
    std::string name;
    std::vector<std::pair<double, double>> terms;
    int minimum;
    long long base;
};

KRDeviationCost costOf(const CostCase& c) {
    KRDeviationCost cost;
    for (const std::pair<double, double>& term : c.terms) {
        cost.add(term.first, term.second);
    }
    cost.raiseMinimum(c.minimum);
    return cost;
}

// The base is the least-cost integer at least the minimum, and the runs,
// walked from it up and down, give back every integer's cost: a flow that
// carries them pays exactly the deviation.
TEST(KRDeviationCost, RunsFromTheBaseGiveBackTheCost) {
    const std::vector<CostCase> cases = {
        {"BelowHalf", {{2.3, 1.0}}, 0, 2},
        {"AboveHalf", {{2.7, 2.0}}, 0, 3},
        {"MinimumAboveTheIdeal", {{0.2, 1.0}}, 1, 1},
        {"MinimumFarAbove", {{0.2, 1.0}}, 4, 4},
        // 1.4 twice and 1.7 twice: 2 costs 1.8, 1 costs 2.2.
        {"SumOfTerms", {{1.4, 1.0}, {1.4, 1.0}, {1.7, 1.0}, {1.7, 1.0}}, 0, 2},
        // The heavy term wins whatever the light ones ask.
        {"WeightedMedian", {{0.5, 1.0}, {6.2, 5.0}, {9.0, 1.0}}, 0, 6},
        {"NoTerms", {}, 2, 2},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KRDeviationCost cost = costOf(c);
        ASSERT_EQ(cost.base(), c.base);
        for (long long x = c.minimum; x <= c.base + 12; ++x) {
            EXPECT_GE(cost.value(x), cost.value(c.base) - 1e-12) << x;
        }
        KRArray<KRDeviationCost::Run> up;
        KRArray<KRDeviationCost::Run> down;
        cost.runs(up, down);
        ASSERT_GT(up.size(), 0);
        EXPECT_LT(up.back().units, 0);
        double value = cost.value(c.base);
        long long x = c.base;
        for (const KRDeviationCost::Run& run : up) {
            const long long units = run.units < 0 ? 12 : run.units;
            for (long long u = 0; u < units; ++u) {
                EXPECT_GE(run.unitCost, 0.0);
                value += run.unitCost;
                EXPECT_NEAR(value, cost.value(++x), 1e-9) << x;
            }
        }
        value = cost.value(c.base);
        x = c.base;
        for (const KRDeviationCost::Run& run : down) {
            for (long long u = 0; u < run.units; ++u) {
                EXPECT_GE(run.unitCost, 0.0);
                value += run.unitCost;
                EXPECT_NEAR(value, cost.value(--x), 1e-9) << x;
            }
        }
        EXPECT_EQ(x, c.minimum);
    }
}

}  // namespace
