/*
 * Bins non-negative finite doubles by power of ten, in an array whose index runs down from a
 * moving top power. Adding turns a value into a clamped power and then into an offset from the
 * top; lookups and removal use the same offset, so counters and top power must change together.
 * Power limits have to be set after clearing, which restores the defaults.
 */
#include "framework/math/KRLogarithmicHistogram.h"

#include "framework/math/KRHistogramCounters.h"

#include <algorithm>
#include <cmath>

namespace {

// Values the histogram cannot count: negative, NaN or infinite.
bool isCountable(double v) { return v >= 0.0 && std::isfinite(v); }

}  // namespace

void KRLogarithmicHistogram::resetFields() {
    m_topPower = 0;
    m_minPower = -20;
    m_maxPower = 20;
    m_total = 0.0;
    m_count = 0;
    m_maxValue = 0.0;
    m_minValue = 1e100;
}

void KRLogarithmicHistogram::clear() {
    m_counters.clear();
    resetFields();
}

void KRLogarithmicHistogram::destroy() {
    KRArray<int>().swap(m_counters);
    resetFields();
}

void KRLogarithmicHistogram::setHistoMinMaxPower(int minPower, int maxPower) {
    m_minPower = minPower;
    m_maxPower = maxPower;
}

int KRLogarithmicHistogram::powerOf(double v) const {
    int p = -101;
    if (std::isinf(v) && v > 0.0) {
        // log10 would give no integer part to take.
        p = m_maxPower;
    } else if (v >= 1.0) {
        p = static_cast<int>(std::log10(v));
    } else if (v > 0.0) {
        // The cast truncates towards zero, so fractions need the extra 1: 0.05 has log10 about
        // -1.3, cut to -1, and gives -2.
        p = static_cast<int>(std::log10(v)) - 1;
    }
    // Applied in this order, a reversed range gives the maximum power.
    if (p < m_minPower) {
        p = m_minPower;
    }
    if (p > m_maxPower) {
        p = m_maxPower;
    }
    return p;
}

void KRLogarithmicHistogram::addValue(double v) {
    if (!isCountable(v)) {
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

    const int p = powerOf(v);
    // The offset is negative when p lies above the top, as -3 for top 2 and p 5; widening keeps
    // the subtraction from overflowing int.
    if (KRHistogramCounters::countAt(m_counters, static_cast<long long>(m_topPower) - p)) {
        m_topPower = p;
    }
}

void KRLogarithmicHistogram::removeValue(double v) {
    if (!isCountable(v)) {
        return;
    }
    const long long k = static_cast<long long>(m_topPower) - powerOf(v);
    if (k < 0 || k >= m_counters.size() || m_counters[k] <= 0) {
        return;
    }
    --m_counters[k];
    --m_count;
    m_total -= v;
}

int KRLogarithmicHistogram::getCounter(int power) const {
    const long long k = static_cast<long long>(m_topPower) - power;
    if (k < 0 || k >= m_counters.size()) {
        return -1;
    }
    return m_counters[k];
}

double KRLogarithmicHistogram::getMeanValue() const { return m_count == 0 ? 0.0 : m_total / m_count; }

int KRLogarithmicHistogram::getNumEqualOrSmaller(int power) const {
    const long long k = static_cast<long long>(m_topPower) - power;
    // Lower powers sit at higher indices, so the sum runs from k to the end; a power above the top
    // gives a negative k, raised to 0 to take in every counter.
    return KRHistogramCounters::sum(m_counters, std::max(k, 0LL), m_counters.size() - 1);
}

int KRLogarithmicHistogram::getNumEqualOrGreater(int power) const {
    const long long k = static_cast<long long>(m_topPower) - power;
    if (k < 0) {
        return 0;
    }
    return KRHistogramCounters::sum(m_counters, 0, std::min(k, m_counters.size() - 1));
}

void KRLogarithmicHistogram::clean(int index) {
    long long leading = 0;
    while (leading < m_counters.size() && m_counters[leading] == 0) {
        ++leading;
    }
    if (leading < m_counters.size()) {
        m_counters.erase(m_counters.begin(), m_counters.begin() + leading);
        // Counters 0, 0, 4, 1 with top power 5 become 4, 1 with top power 3, so the 4 still counts
        // power 3.
        m_topPower -= static_cast<int>(leading);
    }
    // The index applies to the array after the leading zeros have gone.
    if (index < 0 || index >= m_counters.size()) {
        return;
    }
    // The tail joins counter index: its values keep being counted.
    m_counters[index] += KRHistogramCounters::sum(m_counters, index + 1, m_counters.size() - 1);
    m_counters.resize(index + 1);
}
