/*
 * Tallies values into equal-width bins held in one contiguous array, with m_firstBin naming the
 * bin of its first counter. addValue drops unusable values before touching any state, then updates
 * the statistics and lets KRHistogramCounters grow the array. The queries turn a value into a bin
 * by the same division and offset it by m_firstBin.
 */
#include "framework/math/KRHistogram.h"

#include "framework/math/KRHistogramCounters.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const double kIntMin = static_cast<double>(INT_MIN);
const double kIntMax = static_cast<double>(INT_MAX);

// floor(v / step) when it is a number inside the int range.
bool binOf(double v, double step, int& bin) {
    const double q = std::floor(v / step);
    // The negated test also rejects a NaN quotient; converting NaN or an out-of-range double to
    // int would be undefined.
    if (!(q >= kIntMin && q <= kIntMax)) {
        return false;
    }
    bin = static_cast<int>(q);
    return true;
}

}  // namespace

void KRHistogram::clear() {
    m_counters.clear();
    m_firstBin = 0;
    m_total = 0.0;
    m_count = 0;
    m_scopeMin = -10000.0;
    m_scopeMax = 10000.0;
    m_maxValue = 0.0;
    m_minValue = 1e100;
}

void KRHistogram::setHistoScope(int scopeMin, int scopeMax) {
    m_scopeMin = scopeMin;
    m_scopeMax = scopeMax;
}

void KRHistogram::setStepSize(double stepSize) { m_stepSize = stepSize; }

void KRHistogram::addValue(double v) {
    int bin = 0;
    if (v < 0.0 || !std::isfinite(v) || !binOf(v, m_stepSize, bin)) {
        return;
    }
    ++m_count;
    if (v < m_minValue) {
        m_minValue = v;
    }
    if (v > m_maxValue) {
        m_maxValue = v;
    }
    m_total += v;

    // Widened to long long so the difference cannot overflow. After clear(), with step 0.5, a
    // first value of 2.6 falls in bin 5 and creates counters for bins 0 to 5.
    if (KRHistogramCounters::countAt(m_counters, static_cast<long long>(bin) - m_firstBin)) {
        m_firstBin = bin;
    }
}

bool KRHistogram::queryBin(double v, long long& bin) const {
    const double q = std::floor(v / m_stepSize);
    if (std::isnan(q)) {
        return false;
    }
    // With a positive finite step, an infinite v saturates here, which addValue would have
    // refused.
    bin = q < kIntMin ? INT_MIN : (q > kIntMax ? INT_MAX : static_cast<long long>(q));
    return true;
}

int KRHistogram::getCounter(double v) const {
    int bin = 0;
    if (!binOf(v, m_stepSize, bin)) {
        return -1;
    }
    return getCounter2(bin);
}

int KRHistogram::getCounter2(int bin) const {
    const long long k = static_cast<long long>(bin) - m_firstBin;
    if (k < 0 || k >= m_counters.size()) {
        return -1;
    }
    return m_counters[k];
}

double KRHistogram::getMeanValue() const { return m_count == 0 ? 0.0 : m_total / m_count; }

int KRHistogram::getNumEqualOrSmaller(double v) const {
    long long bin = 0;
    if (!queryBin(v, bin)) {
        return 0;
    }
    const long long k = bin - m_firstBin;
    if (k < 0) {
        return 0;
    }
    return KRHistogramCounters::sum(m_counters, 0, std::min(k, m_counters.size() - 1));
}

int KRHistogram::getNumEqualOrGreater(double v) const {
    long long bin = 0;
    if (!queryBin(v, bin)) {
        return 0;
    }
    const long long k = bin - m_firstBin;
    // A bin past the last counter, or an empty array, leaves first above last, so the sum is 0.
    return KRHistogramCounters::sum(m_counters, std::max(k, 0LL), m_counters.size() - 1);
}

void KRHistogram::clean(int) {}
