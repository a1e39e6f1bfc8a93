// The weighted normal products M^t W M of the least-squares systems.
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

// Entries are gathered in blocks so that no large array is grown entry by
// entry.
constexpr long long kEntryBlockSize = 2048;

template <typename T>
struct EntryBlocks {
    KRArray<KRArray<int>> indices;
    KRArray<KRArray<T>> values;
    long long count = 0;

    void add(int index, T value) {
        if (indices.empty() || indices.back().size() == kEntryBlockSize) {
            indices.push_new().reserve(kEntryBlockSize);
            values.push_new().reserve(kEntryBlockSize);
        }
        indices.back().push_back(index);
        values.back().push_back(value);
        ++count;
    }
    void moveInto(KRSparseMatrix<T>& out) {
        out.indices.clear();
        out.values.clear();
        out.indices.reserve(count);
        out.values.reserve(count);
        for (long long b = 0; b < indices.size(); ++b) {
            out.indices.push_back(indices[b]);
            out.values.push_back(values[b]);
        }
    }
};

// The sum over the rows r held by both columns u and v of u(r) v(r) W[r].
template <typename T>
T weightedColumnDot(const KRSparseVectorDyn<T>& u, const KRSparseVectorDyn<T>& v, const KRArray<T>& W) {
    T sum = T(0);
    const KRIndexAndValueCell<T>* a = u.cells.begin();
    const KRIndexAndValueCell<T>* b = v.cells.begin();
    while (a != u.cells.end() && b != v.cells.end()) {
        if (a->index < b->index) {
            ++a;
        } else if (b->index < a->index) {
            ++b;
        } else {
            sum += (a->value * b->value) * W[a->index];
            ++a;
            ++b;
        }
    }
    return sum;
}

// out = the sorted union of out and list, through scratch.
void mergeSortedUnion(KRArray<int>& out, KRStaticArray<const int> list, KRArray<int>& scratch) {
    scratch.clear();
    scratch.reserve(out.size() + list.size());
    std::set_union(out.begin(), out.end(), list.begin(), list.end(), std::back_inserter(scratch));
    out.swap(scratch);
}

}  // namespace

template <typename T>
void KRSparseMatrixAlgo<T>::doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& M, const KRSparseMatrix<T>& Mc,
                                   const KRArray<T>& W, const KRDoMtWMOptions& options) {
    const int n = std::max(0, M.nCols);
    out.indices.clear();
    out.values.clear();
    out.nCols = n;
    out.nRows = n;
    out.symmetric = true;
    out.rowMajor = options.rowMajor;
    out.triangleKind = options.triangleKind;
    out.lineStarts.clear();
    out.lineStarts.resize(n + 1, 0);
    if (options.triangleKind != 0 && options.triangleKind != 1) {
        return;
    }
    const bool upperOnly = options.triangleKind == 1;
    KRArray<T> accumulator(n, T(0));
    KRBoolArray touchedFlags(n, false);
    KRArray<int> touched;
    touched.reserve(500);
    EntryBlocks<T> entries;
    for (int i = 0; i < n; ++i) {
        if (options.onProgress && i % kProgressLines == 0 && !options.onProgress(static_cast<float>(i) / n)) {
            out.lineStarts.clear();
            out.lineStarts.resize(n + 1, 0);
            return;
        }
        const long long end = i + 1 < Mc.lineStarts.size() ? Mc.lineStarts[i + 1] : 0;
        for (long long p = i < Mc.lineStarts.size() ? Mc.lineStarts[i] : 0; p < end; ++p) {
            const int k = Mc.indices[p];
            if (k < 0 || k >= M.lines.size() || k >= W.size()) {
                continue;
            }
            const T wa = W[k] * Mc.values[p];
            const KRArray<KRIndexAndValueCell<T>>& row = M.lines[k].cells;
            for (long long c = upperOnly ? row.size() - 1 : 0; upperOnly ? c >= 0 : c < row.size();
                 upperOnly ? --c : ++c) {
                const int j = row[c].index;
                if (upperOnly && j < i) {
                    break;
                }
                if (row[c].value == T(0)) {
                    continue;
                }
                if (!touchedFlags.getBit(j)) {
                    touchedFlags.setBit(j);
                    touched.push_back(j);
                }
                accumulator[j] += row[c].value * wa;
            }
        }
        std::sort(touched.begin(), touched.end());
        for (const int j : touched) {
            if (std::fabs(accumulator[j]) > options.dropThreshold) {
                entries.add(j, accumulator[j]);
            }
            accumulator[j] = T(0);
            touchedFlags.clearBit(j);
        }
        touched.clear();
        out.lineStarts[i + 1] = static_cast<int>(entries.count);
    }
    entries.moveInto(out);
}

template <typename T>
void KRSparseMatrixAlgo<T>::doMtWM(KRSparseMatrixDyn<T>& out, const KRSparseMatrixDyn<T>& M, const KRArray<T>& W,
                                   const KRDoMtWMOptions& options) {
    const int n = std::max(0, M.nCols);
    const int rows = std::max(0, M.nRows);
    out.lines.clear();
    out.lines.resize(n);
    out.nCols = n;
    out.nRows = n;
    out.rowMajor = true;
    out.symmetric = true;
    // Per row of M, its columns in ascending order (a counting sort).
    KRArrayByBlocs<int> rowColumns(rows, 0);
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            ++rowColumns.offsets[c.index + 1];
        }
    }
    for (int r = 0; r < rows; ++r) {
        rowColumns.offsets[r + 1] += rowColumns.offsets[r];
    }
    rowColumns.items.resize(rowColumns.offsets[rows]);
    KRArray<int> fill(rowColumns.offsets.begin(), rowColumns.offsets.end() - 1);
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            rowColumns.items[fill[c.index]++] = i;
        }
    }
    if (options.triangleKind != 0) {
        return;
    }
    KRArray<int> columns;
    KRArray<int> scratch;
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        columns.clear();
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            mergeSortedUnion(columns, rowColumns.getBloc(c.index), scratch);
        }
        KRArray<KRIndexAndValueCell<T>>& line = out.lines[i].cells;
        line.resize(columns.size());
        for (long long p = 0; p < columns.size(); ++p) {
            const int k = columns[p];
            line[p] = KRIndexAndValueCell<T>(k, weightedColumnDot(M.lines[i], M.lines[k], W));
        }
    }
}

template void KRSparseMatrixAlgo<double>::doMtWM(KRSparseMatrix<double>&, const KRSparseMatrixDyn<double>&,
                                                 const KRSparseMatrix<double>&, const KRArray<double>&,
                                                 const KRDoMtWMOptions&);
template void KRSparseMatrixAlgo<double>::doMtWM(KRSparseMatrixDyn<double>&, const KRSparseMatrixDyn<double>&,
                                                 const KRArray<double>&, const KRDoMtWMOptions&);
