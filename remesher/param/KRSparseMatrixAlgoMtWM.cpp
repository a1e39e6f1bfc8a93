// The weighted normal products M^t W M of the least-squares systems.
#include "KRArrayByBlocs.h"
#include "KRBoolArray.h"
#include "KRParallelServer.h"
#include "KRSparseMatrixAlgo.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
};

// Lines of the compressed product are independent: blocks of them are
// computed on threads, each into its own entries, and joined in line order,
// so the result is the same on any number of threads.
constexpr long long kEntriesPerThread = 200000;
constexpr long long kBlocksPerThreadAndWave = 4;

// A thread's dense accumulator over the columns.
template <typename T>
struct LineWorkspace {
    KRArray<T> accumulator;
    KRBoolArray touchedFlags;
    KRArray<int> touched;

    void prepare(int n) {
        if (accumulator.size() != n) {
            accumulator.clear();
            accumulator.resize(n, T(0));
            touchedFlags = KRBoolArray(n, false);
            touched.reserve(500);
        }
    }
};

// The entries of a block of lines and each line's entry count.
template <typename T>
struct LineBlock {
    EntryBlocks<T> entries;
    KRArray<int> lineCounts;
};

template <typename T>
struct NormalLines {
    const KRSparseMatrixDyn<T>& M;
    const KRSparseMatrix<T>& Mc;
    const KRArray<T>& W;
    bool upperOnly;
    T dropThreshold;

    void computeBlock(LineBlock<T>& block, int begin, int end, int n, LineWorkspace<T>& ws) const {
        ws.prepare(n);
        block.lineCounts.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            const long long before = block.entries.count;
            computeLine(block.entries, i, ws);
            block.lineCounts.push_back(static_cast<int>(block.entries.count - before));
        }
    }

    // Line i of M^t W M: the rows k holding column i, each adding its
    // cells times W[k] M(k, i).
    void computeLine(EntryBlocks<T>& entries, int i, LineWorkspace<T>& ws) const {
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
                if (!ws.touchedFlags.getBit(j)) {
                    ws.touchedFlags.setBit(j);
                    ws.touched.push_back(j);
                }
                ws.accumulator[j] += row[c].value * wa;
            }
        }
        std::sort(ws.touched.begin(), ws.touched.end());
        for (const int j : ws.touched) {
            if (std::fabs(ws.accumulator[j]) > dropThreshold) {
                entries.add(j, ws.accumulator[j]);
            }
            ws.accumulator[j] = T(0);
            ws.touchedFlags.clearBit(j);
        }
        ws.touched.clear();
    }
};

// The blocks' entries one after the other, in line order.
template <typename T>
void gatherBlocks(KRSparseMatrix<T>& out, std::vector<LineBlock<T>>& blocks) {
    long long total = 0;
    for (const LineBlock<T>& block : blocks) {
        total += block.entries.count;
    }
    out.indices.reserve(total);
    out.values.reserve(total);
    long long line = 0;
    for (LineBlock<T>& block : blocks) {
        for (const int count : block.lineCounts) {
            out.lineStarts[line + 1] = out.lineStarts[line] + count;
            ++line;
        }
        for (long long b = 0; b < block.entries.indices.size(); ++b) {
            out.indices.push_back(block.entries.indices[b]);
            out.values.push_back(block.entries.values[b]);
        }
        // Freed as it is copied, so that the entries are held about once.
        block = LineBlock<T>();
    }
}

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
void KRSparseMatrixAlgo<T>::doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& M,
                                   const KRSparseMatrix<T>& Mc, const KRArray<T>& W,
                                   const KRDoMtWMOptions& options) {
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
    const NormalLines<T> lines{M, Mc, W, options.triangleKind == 1, options.dropThreshold};
    const long long blocks = (n + kProgressLines - 1) / kProgressLines;
    const int threads = KRParallelServer::threadCountFor(Mc.indices.size(), kEntriesPerThread);
    std::vector<LineWorkspace<T>> workspaces(static_cast<size_t>(threads));
    std::vector<LineBlock<T>> done(static_cast<size_t>(blocks));
    // Waves of a few blocks per thread: between them the calling thread
    // reports and looks at the abort request.
    const long long wave = static_cast<long long>(threads) * kBlocksPerThreadAndWave;
    for (long long first = 0; first < blocks; first += wave) {
        const long long count = std::min(wave, blocks - first);
        for (long long b = first; b < first + count; ++b) {
            if (options.onProgress && !options.onProgress(static_cast<float>(b * kProgressLines) / n)) {
                return;
            }
        }
        KRParallelServer::forEach(count, threads, [&](long long item, int worker) {
            const int begin = static_cast<int>((first + item) * kProgressLines);
            const int end = std::min(n, begin + kProgressLines);
            lines.computeBlock(done[static_cast<size_t>(first + item)], begin, end, n,
                               workspaces[static_cast<size_t>(worker)]);
        });
    }
    gatherBlocks(out, done);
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
