#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"

#include <cassert>
#include <limits>
#include <stdexcept>

// An array of variable-length blocs (adjacency lists, per-face corner lists,
// grouped steps) kept in two allocations instead of one array per bloc.
//
// offsets has one entry more than the number of blocs: offsets[0] is 0 and the
// entries never decrease. items holds every bloc's items one after the other:
// bloc b is items[offsets[b]] up to, not including, items[offsets[b+1]].
// Users fill it either by setting offsets to running sums of the bloc sizes
// and items in bloc order, or bloc by bloc with addBloc; both members are
// public for that. Bloc indices are not checked: they must lie in
// 0 to getNumBlocs() - 1.
template <typename T>
class KRArrayByBlocs {
public:
    // offsets become numBlocs + 1 zeros (numBlocs = -1 leaves them empty,
    // which is not yet a valid bloc array), items numItems copies of fill.
    // Throws std::length_error for numBlocs below -1 or negative numItems.
    explicit KRArrayByBlocs(long long numBlocs = 0, long long numItems = 0, const T& fill = T()) {
        if (numBlocs != -1) {
            offsets.resize(numBlocs + 1, 0);
        }
        items.clear();
        items.resize(numItems, fill);
    }

    // 0 also for a bloc array whose offsets are empty.
    long long getNumBlocs() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    long long getNumItems() const { return items.size(); }
    long long getBlocSize(long long b) const { return offsets[b + 1] - offsets[b]; }
    long long getBlocStart(long long b) const { return offsets[b]; }

    // A view of bloc b, valid while items is not resized.
    KRStaticArray<T> getBloc(long long b) {
        return KRStaticArray<T>(items.data() + offsets[b], items.data() + offsets[b + 1]);
    }
    KRStaticArray<const T> getBloc(long long b) const {
        return KRStaticArray<const T>(items.data() + offsets[b], items.data() + offsets[b + 1]);
    }

    // Appends one bloc holding copies of bloc's elements. bloc must not view
    // this array's own items. Throws std::length_error, changing nothing, when
    // the items would outgrow the int offsets.
    void addBloc(KRStaticArray<const T> bloc) {
        if (bloc.size() > std::numeric_limits<int>::max() - items.size()) {
            throw std::length_error("KRArrayByBlocs: too many items for int offsets");
        }
        if (offsets.empty()) {
            offsets.push_back(0);
        }
        items.insert(items.end(), bloc.begin(), bloc.end());
        offsets.push_back(static_cast<int>(items.size()));
    }

    // Removes bloc b; the later blocs keep their contents and order.
    void removeBloc(long long b) {
        assert(b >= 0 && b < getNumBlocs());
        const int start = offsets[b];
        const int end = offsets[b + 1];
        const int length = end - start;
        items.erase(items.begin() + start, items.begin() + end);
        for (long long i = b + 1; i < offsets.size() - 1; ++i) {
            offsets[i] = offsets[i + 1] - length;
        }
        offsets.pop_back();
    }

    // Back to no bloc: one offset, 0, and no items.
    void clear() {
        offsets.clear();
        offsets.push_back(0);
        items.clear();
    }

    void swap(KRArrayByBlocs& other) noexcept {
        offsets.swap(other.offsets);
        items.swap(other.items);
    }

    // Declared in this order so that the items are destroyed first.
    KRArray<int> offsets;
    KRArray<T> items;
};
