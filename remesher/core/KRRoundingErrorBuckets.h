#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRUInt128.h"

// Items (rounding candidates numbered 0 to n - 1) kept in eight classes of
// rounding error across rounds, so that a round only re-classifies the items
// whose values changed instead of passing over all of them.
//
// A round reads a class in three ways, all as a fresh pass over the items in
// increasing order would: its members in increasing item order, the sum of
// their errors added in that order (in double arithmetic), and its members
// by increasing error, the smaller item first on ties. The sum is known
// without a pass, as an exact fixed-point total with a bound of the rounding
// of the sequential double sum; the pass is needed only when that bound
// leaves a comparison undecided. Each class keeps a heap by error whose
// entries are invalidated lazily: an item's entry stands only while the item
// keeps the stamp it was pushed with.
class KRRoundingErrorBuckets {
public:
    static constexpr int kNumBuckets = 8;

    // n items, none in a class.
    void reset(int n);
    // Puts item in class bucket with this error; nothing changes when it is
    // there with the same error already.
    void classify(int item, double error, int bucket);
    // Takes item out of its class (it is rounded).
    void remove(int item);

    int size() const { return static_cast<int>(m_errors.size()); }
    long long count(int bucket) const { return m_counts[bucket]; }
    // Bounds of the sum of the class's errors added in increasing item
    // order; false when they are unknown (an error that is not finite).
    bool sumBounds(int bucket, double& lo, double& hi) const;
    // The members in increasing item order; answers the sum of their errors
    // added in that order.
    double membersInItemOrder(int bucket, KRArray<int>& members);
    // The member with the smallest error, the smaller item on ties; -1 when
    // the class is empty.
    int smallest(int bucket);
    double errorOf(int item) const { return m_errors[item]; }

private:
    struct Entry {
        double error;
        int item;
        unsigned int stamp;
    };
    // Orders a max-heap so that its top is the smallest error, then item.
    struct LaterEntry {
        bool operator()(const Entry& a, const Entry& b) const;
    };
    // An error in units of 2^-90, truncated: rounding errors are at most
    // 0.5 (just over it where K + 0.5 rounds up), so a 128-bit total of
    // errors up to 1 cannot overflow.
    // Defined for errors in [0, 1] only (countsInTheFixedSum).
    static KRUInt128 fixedPoint(double error);
    // Errors outside [0, 1] (NaN among them) are counted apart and leave the
    // class's sum unknown.
    static bool countsInTheFixedSum(double error);
    bool isCurrent(const Entry& e) const { return m_stamps[e.item] == e.stamp; }
    void forget(int item);
    // Drops the entries that no longer stand, keeping the heap order.
    void compact(int bucket);

    KRArray<double> m_errors;
    KRArray<signed char> m_buckets;
    KRArray<unsigned int> m_stamps;
    KRArray<Entry> m_heaps[kNumBuckets];
    KRUInt128 m_fixedSums[kNumBuckets] = {};
    long long m_counts[kNumBuckets] = {};
    long long m_nonFinite[kNumBuckets] = {};
};
