#include "remesher/core/KRRoundingErrorBuckets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kFractionBits = 90;
constexpr int kNotInABucket = -1;
// Stale entries allowed beside the live ones before a heap is compacted.
constexpr long long kStaleSlack = 1024;

}  // namespace

bool KRRoundingErrorBuckets::LaterEntry::operator()(const Entry& a, const Entry& b) const {
    // NaN errors sort last so that the order stays strict.
    const bool aNaN = std::isnan(a.error);
    const bool bNaN = std::isnan(b.error);
    if (aNaN != bNaN) {
        return aNaN;
    }
    if (!aNaN && a.error != b.error) {
        return a.error > b.error;
    }
    return a.item > b.item;
}

KRUInt128 KRRoundingErrorBuckets::fixedPoint(double error) {
    // The significand shifted by the exponent plus the fraction bits: what
    // scaling by 2^90 (exact) and converting (truncating) give, without the
    // library's general scaling and 128-bit conversion at every move of an
    // item. The sign bit is dropped: only -0 has it here.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &error, sizeof(bits));
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t significand = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    const int shift = exponent + kFractionBits;
    if (shift >= 0) {
        return static_cast<KRUInt128>(significand) << shift;
    }
    return shift > -64 ? static_cast<KRUInt128>(significand >> -shift) : KRUInt128(0);
}

bool KRRoundingErrorBuckets::countsInTheFixedSum(double error) { return error >= 0.0 && error <= 1.0; }

void KRRoundingErrorBuckets::reset(int n) {
    m_errors.clear();
    m_errors.resize(n, 0.0);
    m_buckets.clear();
    m_buckets.resize(n, static_cast<signed char>(kNotInABucket));
    m_stamps.clear();
    m_stamps.resize(n, 0u);
    for (int b = 0; b < kNumBuckets; ++b) {
        m_heaps[b].clear();
        m_fixedSums[b] = 0;
        m_counts[b] = 0;
        m_nonFinite[b] = 0;
    }
}

void KRRoundingErrorBuckets::classify(int item, double error, int bucket) {
    if (m_buckets[item] == bucket && m_errors[item] == error) {
        return;
    }
    forget(item);
    m_errors[item] = error;
    m_buckets[item] = static_cast<signed char>(bucket);
    ++m_counts[bucket];
    if (countsInTheFixedSum(error)) {
        m_fixedSums[bucket] += fixedPoint(error);
    } else {
        ++m_nonFinite[bucket];
    }
    KRArray<Entry>& heap = m_heaps[bucket];
    heap.push_back(Entry{error, item, m_stamps[item]});
    std::push_heap(heap.begin(), heap.end(), LaterEntry());
    if (heap.size() > 2 * m_counts[bucket] + kStaleSlack) {
        compact(bucket);
    }
}

void KRRoundingErrorBuckets::remove(int item) {
    forget(item);
    m_buckets[item] = static_cast<signed char>(kNotInABucket);
}

void KRRoundingErrorBuckets::forget(int item) {
    ++m_stamps[item];
    const int b = m_buckets[item];
    if (b == kNotInABucket) {
        return;
    }
    --m_counts[b];
    const double error = m_errors[item];
    if (countsInTheFixedSum(error)) {
        m_fixedSums[b] -= fixedPoint(error);
    } else {
        --m_nonFinite[b];
    }
}

bool KRRoundingErrorBuckets::sumBounds(int bucket, double& lo, double& hi) const {
    if (m_nonFinite[bucket] > 0) {
        return false;
    }
    const long long m = m_counts[bucket];
    // Each fixed-point term lost less than one unit; the sequential double
    // sum of m non-negative terms is within (m - 1) u of the exact sum, and
    // the conversions below add a few roundings more.
    const double exactLo = std::ldexp(static_cast<double>(m_fixedSums[bucket]), -kFractionBits);
    const double exactHi =
        std::ldexp(static_cast<double>(m_fixedSums[bucket] + static_cast<KRUInt128>(m)), -kFractionBits);
    const double relative = std::ldexp(static_cast<double>(m + 4), -52);
    lo = exactLo * (1.0 - relative);
    hi = exactHi * (1.0 + relative);
    return true;
}

double KRRoundingErrorBuckets::membersInItemOrder(int bucket, KRArray<int>& members) {
    compact(bucket);
    members.clear();
    members.reserve(m_heaps[bucket].size());
    for (const Entry& e : m_heaps[bucket]) {
        members.push_back(e.item);
    }
    std::sort(members.begin(), members.end());
    double sum = 0.0;
    for (const int item : members) {
        sum += m_errors[item];
    }
    return sum;
}

int KRRoundingErrorBuckets::smallest(int bucket) {
    KRArray<Entry>& heap = m_heaps[bucket];
    while (!heap.empty() && !isCurrent(heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), LaterEntry());
        heap.pop_back();
    }
    return heap.empty() ? -1 : heap.front().item;
}

void KRRoundingErrorBuckets::compact(int bucket) {
    KRArray<Entry>& heap = m_heaps[bucket];
    const Entry* end = std::remove_if(heap.begin(), heap.end(), [this](const Entry& e) { return !isCurrent(e); });
    heap.resize(end - heap.begin());
    std::make_heap(heap.begin(), heap.end(), LaterEntry());
}
