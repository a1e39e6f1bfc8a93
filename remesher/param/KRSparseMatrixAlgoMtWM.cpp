// The weighted normal products M^t W M of the least-squares systems.
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRParallelServer.h"
#include "remesher/param/KRParallelSparseLines.h"
#include "remesher/param/KRSparseAccumulator.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The equation rows a normal product reads, dynamic or compressed: the
// length of row k and its cell c.
template <typename T>
struct DynamicRows {
    // Held by reference, so the matrix must outlive the adapter; the callers build it as a
    // temporary for a single product.
    const KRSparseMatrixDyn<T>& m;

    long long count() const { return m.lines.size(); }
    long long length(long long k) const { return m.lines[k].cells.size(); }
    int index(long long k, long long c) const { return m.lines[k].cells[c].index; }
    const T& value(long long k, long long c) const { return m.lines[k].cells[c].value; }
};

// Offers the same calls as the dynamic adapter, so one product template serves both. Cell c of row
// k lies at lineStarts[k] + c in the flat arrays.
template <typename T>
struct CompressedRows {
    const KRSparseMatrix<T>& m;

    long long count() const { return m.lineCount(); }
    long long length(long long k) const { return m.lineStarts[k + 1] - m.lineStarts[k]; }
    int index(long long k, long long c) const { return m.indices[m.lineStarts[k] + c]; }
    const T& value(long long k, long long c) const { return m.values[m.lineStarts[k] + c]; }
};

// The products of row cells a normal product sums: the square of each
// row's length.
template <typename Rows>
long long rowWork(const Rows& rows) {
    long long work = 0;
    for (long long k = 0; k < rows.count(); ++k) {
        // Each cell of a row is paired with every cell of that row, so rows of 3 and 10 cells
        // count as 9 + 100 = 109.
        work += rows.length(k) * rows.length(k);
    }
    return work;
}

template <typename T, typename Rows>
void normalProduct(KRSparseMatrix<T>& out, int nCols, const Rows& M, const KRSparseMatrix<T>& Mc, const KRArray<T>& W,
                   const typename KRSparseMatrixAlgo<T>::KRDoMtWMOptions& options) {
    const int n = std::max(0, nCols);
    out.indices.clear();
    out.values.clear();
    out.nCols = n;
    out.nRows = n;
    out.symmetric = true;
    out.rowMajor = options.rowMajor;
    out.triangleKind = options.triangleKind;
    out.lineStarts.clear();
    // All starts at 0 make out a valid matrix of n empty lines, which is what the return below
    // leaves for the other triangle kinds.
    out.lineStarts.resize(n + 1, 0);
    if (options.triangleKind != 0 && options.triangleKind != 1) {
        return;
    }
    const bool upperOnly = options.triangleKind == 1;
    // Every line of the product is its own: the lines go to a thread team,
    // each thread with a dense accumulator of its own.
    const int threads = KRParallelServer::threadCountFor(rowWork(M), KRParallelSparseLines::kMinWorkPerThread);
    std::vector<KRSparseAccumulator<T>> scratch;
    scratch.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        scratch.emplace_back(n);
    }
    const KRParallelSparseLines::LineBody<T> lineOfProduct = [&](int i, int worker, KRArray<int>& indices,
                                                                 KRArray<T>& values) {
        KRSparseAccumulator<T>& own = scratch[static_cast<size_t>(worker)];
        // A column beyond the lines Mc has gets an empty range, and so an empty product line.
        const long long end = i + 1 < Mc.lineStarts.size() ? Mc.lineStarts[i + 1] : 0;
        for (long long p = i < Mc.lineStarts.size() ? Mc.lineStarts[i] : 0; p < end; ++p) {
            const int k = Mc.indices[p];
            // A row that M does not have, or that has no weight, adds nothing to the product.
            if (k < 0 || k >= M.count() || k >= W.size()) {
                continue;
            }
            const T wa = W[k] * Mc.values[p];
            const long long length = M.length(k);
            // The upper triangle walks the row from its end, so the first column below i ends the
            // walk. This relies on cells sorted by column: for i = 4 and columns 1, 4, 7 it takes
            // 7 and 4, then stops at 1.
            for (long long c = upperOnly ? length - 1 : 0; upperOnly ? c >= 0 : c < length; upperOnly ? --c : ++c) {
                const int j = M.index(k, c);
                if (upperOnly && j < i) {
                    break;
                }
                if (M.value(k, c) == T(0)) {
                    continue;
                }
                own.add(j, M.value(k, c) * wa);
            }
        }
        // The threshold is tested on the finished sum, not on single terms, so small terms that
        // add up are kept. Draining also empties the accumulator for the next line this worker
        // takes.
        own.drain([&](int j, T value) {
            if (std::fabs(value) > options.dropThreshold) {
                indices.push_back(j);
                values.push_back(value);
            }
        });
    };
    KRParallelSparseLines::build(out, n, threads, lineOfProduct, options.onProgress);
}

}  // namespace

template <typename T>
void KRSparseMatrixAlgo<T>::doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& M, const KRSparseMatrix<T>& Mc,
                                   const KRArray<T>& W, const KRDoMtWMOptions& options) {
    normalProduct(out, M.nCols, DynamicRows<T>{M}, Mc, W, options);
}

// Runs the same template over the same cells in the same order as the dynamic overload, which is
// why the rounding agrees to the last bit.
template <typename T>
void KRSparseMatrixAlgo<T>::doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& M, const KRSparseMatrix<T>& Mc,
                                   const KRArray<T>& W, const KRDoMtWMOptions& options) {
    normalProduct(out, M.nCols, CompressedRows<T>{M}, Mc, W, options);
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
    // Columns that M has no line for count as empty. Row indices must lie below M.nRows, as they
    // address the offsets directly.
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            ++rowColumns.offsets[c.index + 1];
        }
    }
    // Rows of 2, 0 and 1 cells turn the offsets from [0, 2, 0, 1] into [0, 2, 2, 3].
    for (int r = 0; r < rows; ++r) {
        rowColumns.offsets[r + 1] += rowColumns.offsets[r];
    }
    rowColumns.items.resize(rowColumns.offsets[rows]);
    // The scatter advances a copy of the row starts, because the offsets themselves are still
    // needed to walk the rows below.
    KRArray<int> fill(rowColumns.offsets.begin(), rowColumns.offsets.end() - 1);
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            rowColumns.items[fill[c.index]++] = i;
        }
    }
    if (options.triangleKind != 0) {
        return;
    }
    // Filled by the same walk as the column lists, so position p in both arrays belongs to the
    // same cell.
    KRArray<T> rowValues(rowColumns.items.size());
    KRArray<int> valueFill(rowColumns.offsets.begin(), rowColumns.offsets.end() - 1);
    for (int i = 0; i < n && i < M.lines.size(); ++i) {
        for (const KRIndexAndValueCell<T>& c : M.lines[i].cells) {
            rowValues[valueFill[c.index]++] = c.value;
        }
    }
    // Entry (i, k) sums, over the rows both columns hold in ascending order,
    // (value in i times value in k) times the row's weight: the rows of
    // column i are walked in order and each row's columns accumulated, so
    // every entry adds the same terms in the same order as a merge of the
    // two columns would, at the cost of the rows' lengths only. The columns
    // are their own: they go to a thread team by runs.
    const long long lineCount = std::min<long long>(n, M.lines.size());
    long long work = 0;
    for (int r = 0; r < rows; ++r) {
        const long long length = rowColumns.offsets[r + 1] - rowColumns.offsets[r];
        work += length * length;
    }
    const int threads = KRParallelServer::threadCountFor(work, KRParallelSparseLines::kMinWorkPerThread);
    std::vector<KRSparseAccumulator<T>> scratch;
    scratch.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        scratch.emplace_back(n);
    }
    // Rounded up so that a partial last run is still taken: if a run held 4 lines, 10 lines would
    // make 3 runs.
    const long long runs = (lineCount + KRParallelSparseLines::kLinesPerRun - 1) / KRParallelSparseLines::kLinesPerRun;
    // The output lines were sized beforehand and each run writes only its own, so the workers need
    // no lock.
    KRParallelServer::forEach(runs, threads, [&](long long run, int worker) {
        KRSparseAccumulator<T>& own = scratch[static_cast<size_t>(worker)];
        const long long first = run * KRParallelSparseLines::kLinesPerRun;
        const long long end = std::min(lineCount, first + KRParallelSparseLines::kLinesPerRun);
        for (long long i = first; i < end; ++i) {
            for (const KRIndexAndValueCell<T>& a : M.lines[i].cells) {
                // W is read without a range check here, so it must hold a weight for every row
                // that M's cells name.
                const T w = W[a.index];
                for (int p = rowColumns.offsets[a.index]; p < rowColumns.offsets[a.index + 1]; ++p) {
                    const int k = rowColumns.items[p];
                    // The two cell values are multiplied before the weight. Swapping i and k then
                    // gives the same rounded term, and as the rows come in the same order, entry
                    // (k, i) equals entry (i, k) exactly.
                    own.add(k, (a.value * rowValues[p]) * w);
                }
            }
            KRArray<KRIndexAndValueCell<T>>& line = out.lines[i].cells;
            line.clear();
            // The count has to be read before draining, which clears it.
            line.reserve(own.touchedCount());
            // No threshold is applied: dropping values here could leave out structural entries
            // that callers may expect, such as sums that cancel to 0.
            own.drain([&](int k, T value) { line.push_back(KRIndexAndValueCell<T>(k, value)); });
        }
    });
}

// Each overload is instantiated here by its full signature, next to the template bodies it needs.
template void KRSparseMatrixAlgo<double>::doMtWM(KRSparseMatrix<double>&, const KRSparseMatrixDyn<double>&,
                                                 const KRSparseMatrix<double>&, const KRArray<double>&,
                                                 const KRDoMtWMOptions&);
template void KRSparseMatrixAlgo<double>::doMtWM(KRSparseMatrixDyn<double>&, const KRSparseMatrixDyn<double>&,
                                                 const KRArray<double>&, const KRDoMtWMOptions&);
template void KRSparseMatrixAlgo<double>::doMtWM(KRSparseMatrix<double>&, const KRSparseMatrix<double>&,
                                                 const KRSparseMatrix<double>&, const KRArray<double>&,
                                                 const KRDoMtWMOptions&);
