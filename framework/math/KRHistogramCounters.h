#pragma once

#include "framework/core/KRArray.h"

// The counter array behind both histograms: counter k holds the number of
// values of slot first + k, where a slot is a bin (KRHistogram) or a power
// counted downwards from the top one (KRLogarithmicHistogram).
class KRHistogramCounters {
public:
    KRHistogramCounters() = delete;

    // Counts one value at offset d from counter 0. Past the end the array
    // grows to d + 1 counters (new ones 0); before the start (d < 0) it
    // grows at its front by -d counters, the old ones moving up. Answers
    // true when counter 0 moved, so the caller's first slot becomes the
    // value's slot.
    static bool countAt(KRArray<int>& counters, long long d);

    // The sum of counters first .. last; 0 when first > last. Both must lie
    // inside the array when first <= last.
    static int sum(const KRArray<int>& counters, long long first, long long last);
};
