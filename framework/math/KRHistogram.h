#pragma once

#include "framework/core/KRArray.h"

// Counts non-negative values in bins of a fixed width (the step size): the
// bin of v is floor(v / step size). Only the bins from the lowest to the
// highest counted one hold a counter; counter k belongs to bin firstBin + k.
// It also keeps the count, total, minimum and maximum of the counted values,
// and a scope the owner stores for itself (not used by the counting).
//
// Negative values are ignored, and so are values with no bin: NaN, infinite
// values, and values whose bin lies outside the int range (a zero, negative
// or NaN step size gives most values no bin).
class KRHistogram {
public:
    // The single-precision 0.1 widened to double, not the double 0.1.
    static constexpr double s_defaultStepSize = static_cast<double>(0.1f);

    KRHistogram() = default;

    // Empties the counters and resets everything but the step size.
    void clear();
    void setHistoScope(int scopeMin, int scopeMax);
    // Takes effect for the next values; the counters are not rebuilt.
    void setStepSize(double stepSize);

    void addValue(double v);
    // The counter of v's bin; -1 when that bin has no counter.
    int getCounter(double v) const;
    // The counter of the given bin number; -1 when it has none.
    int getCounter2(int bin) const;
    // total / count; 0 when nothing was counted.
    double getMeanValue() const;
    // The number of counted values whose bin is at most (at least) the bin
    // of v. A NaN argument has no bin and gives 0.
    int getNumEqualOrSmaller(double v) const;
    int getNumEqualOrGreater(double v) const;
    // Does nothing: fixed-width bins have no tail to fold.
    void clean(int index);

    double getStepSize() const { return m_stepSize; }
    const KRArray<int>& getCounters() const { return m_counters; }
    int getFirstBin() const { return m_firstBin; }
    double getScopeMin() const { return m_scopeMin; }
    double getScopeMax() const { return m_scopeMax; }
    double getMaxValue() const { return m_maxValue; }
    double getMinValue() const { return m_minValue; }
    double getTotal() const { return m_total; }
    int getCount() const { return m_count; }

private:
    // The bin of v, saturated to the int range; false for NaN v or step.
    bool queryBin(double v, long long& bin) const;

    double m_stepSize = s_defaultStepSize;
    KRArray<int> m_counters;
    int m_firstBin = 0;
    double m_scopeMin = -10000.0;
    double m_scopeMax = 10000.0;
    double m_maxValue = 0.0;
    double m_minValue = 1e100;
    double m_total = 0.0;
    int m_count = 0;
};
