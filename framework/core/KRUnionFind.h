#pragma once

#include "framework/core/KRArray.h"

// Sets of the integers 0 to n - 1 joined pair by pair: each set is named by
// one of its members, its root. Paths are halved on every look-up, so a
// sequence of joins and look-ups runs in near-linear time.
class KRUnionFind {
public:
    explicit KRUnionFind(long long count = 0) { reset(count); }

    // count sets of one member each; the storage is kept.
    void reset(long long count) {
        m_parent.resize(count);
        for (long long i = 0; i < count; ++i) {
            m_parent[i] = static_cast<int>(i);
        }
    }

    int find(int i) {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    // The smaller root names the joined set.
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) {
            m_parent[a < b ? b : a] = a < b ? a : b;
        }
    }

private:
    KRArray<int> m_parent;
};
