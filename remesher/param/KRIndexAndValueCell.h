#pragma once

// One stored entry of a sparse line: the entry's minor index (its column in a
// row, its row in a column) and its value. Plain value type.
template <typename T>
struct KRIndexAndValueCell {
    int index = 0;
    T value = T();

    KRIndexAndValueCell() = default;
    KRIndexAndValueCell(int i, T v) : index(i), value(v) {}

    bool operator==(const KRIndexAndValueCell& other) const { return index == other.index && value == other.value; }
    bool operator!=(const KRIndexAndValueCell& other) const { return !(*this == other); }
};
