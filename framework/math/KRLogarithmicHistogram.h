#pragma once

#include "framework/core/KRArray.h"

// Counts non-negative values in bins of one power of ten, the highest power
// first: counter k holds the values of power topPower - k.
//
// The power of v is -101 for 0; for v at least 1 the integer part of
// log10(v); for v between 0 and 1 the integer part of log10(v) minus 1, so
// 0.5 has power -1 but 0.1 has -2 (exact negative powers of ten fall one
// lower). Powers are then clamped to [minimum power, maximum power]
// (default -20 and 20), so 0 counts at the minimum power.
//
// Negative and non-finite values are ignored.
class KRLogarithmicHistogram {
public:
    KRLogarithmicHistogram() = default;

    // Empties the counters (keeping their storage) and resets everything.
    void clear();
    // As clear, and releases the counters' storage.
    void destroy();
    // Applies to the next values; counted values keep their counters.
    void setHistoMinMaxPower(int minPower, int maxPower);

    void addValue(double v);
    // Uncounts a value added before with the same power limits: count and
    // total drop, minimum and maximum stay. A value whose power has no
    // positive counter was never added: nothing changes.
    void removeValue(double v);
    // The counter of the given power; -1 when that power has no counter.
    int getCounter(int power) const;
    // total / count; 0 when nothing was counted.
    double getMeanValue() const;
    // The number of counted values of power at most (at least) the argument.
    int getNumEqualOrSmaller(int power) const;
    int getNumEqualOrGreater(int power) const;
    // Removes the leading empty counters (highest powers without values) and
    // lowers the top power by their number; all-zero counters stay. With an
    // index other than -1 inside the counters, also folds the tail: the
    // counters after that index are added to it and removed.
    void clean(int index);

    // The clamped power a value counts at (+inf: the maximum power; negative
    // values and NaN: as 0).
    int powerOf(double v) const;

    const KRArray<int>& getCounters() const { return m_counters; }
    int getTopPower() const { return m_topPower; }
    int getMinPower() const { return m_minPower; }
    int getMaxPower() const { return m_maxPower; }
    double getMaxValue() const { return m_maxValue; }
    double getMinValue() const { return m_minValue; }
    double getTotal() const { return m_total; }
    int getCount() const { return m_count; }

private:
    void resetFields();

    KRArray<int> m_counters;
    int m_topPower = 0;
    int m_minPower = -20;
    int m_maxPower = 20;
    double m_maxValue = 0.0;
    double m_minValue = 1e100;
    double m_total = 0.0;
    int m_count = 0;
};
