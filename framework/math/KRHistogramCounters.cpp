/*
 * Grows a contiguous counter array at either end as values arrive, and adds up ranges of it.
 */
#include "framework/math/KRHistogramCounters.h"

bool KRHistogramCounters::countAt(KRArray<int>& counters, long long d) {
    const long long size = counters.size();
    if (d >= 0 && d < size) {
        ++counters[d];
        return false;
    }
    if (d >= size) {
        counters.resize(d + 1, 0);
        counters[d] = 1;
        return false;
    }
    // With 3 counters and d = -2 the new array has 5: old counter 0 moves to 2 and counter 1 stays
    // 0.
    KRArray<int> grown(size - d, 0);
    for (long long k = 0; k < size; ++k) {
        grown[k - d] = counters[k];
    }
    grown[0] = 1;
    counters.swap(grown);
    return true;
}

int KRHistogramCounters::sum(const KRArray<int>& counters, long long first, long long last) {
    int total = 0;
    for (long long k = first; k <= last; ++k) {
        total += counters[k];
    }
    return total;
}
