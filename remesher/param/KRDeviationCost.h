#pragma once

#include "framework/core/KRArray.h"

// What an integer x >= minimum costs for deviating from ideal values: the
// sum of weight * |x - ideal| over its terms. Convex, and linear between
// the integers next to the ideals, so that a minimum-cost flow can carry it
// as a few parallel arcs of constant unit cost.
class KRDeviationCost {
public:
    // ideal >= 0, weight > 0 (the caller checks them).
    void add(double ideal, double weight);
    // Every term of other, and the higher of the two minimums.
    void add(const KRDeviationCost& other);
    void raiseMinimum(int least);
    int minimum() const { return m_minimum; }
    // The same terms with every weight times factor.
    KRDeviationCost scaled(double factor) const;

    double value(long long x) const;
    // The sum of the weights: the cost of a unit more far above the ideals.
    double totalWeight() const;
    // The least-cost integer at least the minimum (the lowest where several).
    long long base() const;

    // Units of constant cost each, from the base away: `units` is negative
    // for the unbounded last run upwards.
    struct Run {
        long long units;
        double unitCost;
    };
    // The runs upwards from the base (the last unbounded) and downwards to
    // the minimum, nearest the base first; every unit cost is at least zero.
    void runs(KRArray<Run>& up, KRArray<Run>& down) const;

private:
    struct Term {
        double ideal;
        double weight;
    };
    // value(x + 1) - value(x).
    double unitCostAbove(long long x) const;
    // The integers where the unit cost can change: those next to each ideal,
    // and the minimum; only those at least the minimum, in order.
    KRArray<long long> breakpoints() const;

    KRArray<Term> m_terms;
    int m_minimum = 0;
};
