#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

#include <algorithm>

// A dense accumulator over n entries with the list of those touched: the
// lines of the sparse products are summed in it, each entry adding its
// terms in the order they come, and drained in ascending index order.
template <typename T>
class KRSparseAccumulator {
public:
    explicit KRSparseAccumulator(int n) : m_values(n, T(0)), m_flags(n, false) { m_touched.reserve(500); }

    void add(int j, T v) {
        if (!m_flags.getBit(j)) {
            m_flags.setBit(j);
            m_touched.push_back(j);
        }
        m_values[j] += v;
    }

    // Calls sink(j, value) for every touched entry, in ascending j, and
    // clears the accumulator.
    template <typename Sink>
    void drain(Sink&& sink) {
        std::sort(m_touched.begin(), m_touched.end());
        for (const int j : m_touched) {
            sink(j, m_values[j]);
            m_values[j] = T(0);
            m_flags.clearBit(j);
        }
        m_touched.clear();
    }

    long long touchedCount() const { return m_touched.size(); }

private:
    KRArray<T> m_values;
    KRBoolArray m_flags;
    KRArray<int> m_touched;
};
