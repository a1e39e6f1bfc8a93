#pragma once

#include "framework/core/KRArray.h"

#include <algorithm>

// Compares two values with their operator<.
template <typename T>
struct KRBasicComparator {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

// Compares two int indices by the values they index: i goes before j when
// the value comparator puts values[i] before values[j].
template <typename T, typename Cmp>
struct KRIndexedComparator {
    const T* values = nullptr;
    Cmp cmp;

    KRIndexedComparator(const T* v, Cmp c) : values(v), cmp(c) {}
    bool operator()(int i, int j) const { return cmp(values[i], values[j]); }
};

// order = 0 .. n-1 sorted so that the values they index ascend under cmp
// (order is resized to n; a negative n counts as 0). The sort is not stable:
// equivalent values come in no defined order.
//
// Tolerant comparators (coordinates within eps count as equal) are not
// strict weak orders for every input. A heap sort is used because it only
// ever compares elements at computed positions inside the range, so such a
// comparator can scramble the order of the elements it chains together but
// can never make the sort leave the array or fail to finish.
template <typename T, typename Cmp>
void indexedSort(KRArray<int>& order, int n, const T* values, Cmp cmp) {
    const int count = n > 0 ? n : 0;
    order.resize(count);
    for (int i = 0; i < count; ++i) {
        order[i] = i;
    }
    const KRIndexedComparator<T, Cmp> byValue(values, cmp);
    std::make_heap(order.begin(), order.end(), byValue);
    std::sort_heap(order.begin(), order.end(), byValue);
}
