// The normal product of equation rows whose long replace equations were kept
// as columns: P^t A P, each long equation expanded once.
#include "framework/core/KRParallelServer.h"
#include "remesher/param/KRParallelSparseLines.h"
#include "remesher/param/KRSparseAccumulator.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Adds value times line j of P (identity below n, else an expansion).
template <typename T>
void addExpanded(KRSparseAccumulator<T>& acc, int j, T value, int n, const KRSparseMatrixDyn<T>& expansions) {
    if (j < n) {
        acc.add(j, value);
        return;
    }
    for (const KRIndexAndValueCell<T>& c : expansions.lines[j - n].cells) {
        acc.add(c.index, value * c.value);
    }
}

// Moves the touched entries (ascending) of index at least first into line,
// clearing the accumulator.
template <typename T>
void flush(KRSparseAccumulator<T>& acc, KRSparseVectorDyn<T>& line, int first, T threshold) {
    acc.drain([&](int j, T value) {
        if (j >= first && std::fabs(value) > threshold) {
            line.cells.push_back(KRIndexAndValueCell<T>(j, value));
        }
    });
}

// Line i of A P.
template <typename T>
void addLineOfAP(KRSparseAccumulator<T>& acc, const KRSparseMatrix<T>& A, int i, T factor, int n,
                 const KRSparseMatrixDyn<T>& expansions) {
    for (int p = A.lineStarts[i]; p < A.lineStarts[i + 1]; ++p) {
        addExpanded(acc, A.indices[p], factor * A.values[p], n, expansions);
    }
}

// out = n x n without entries, its upper triangle to be stored.
template <typename T>
void emptyUpperTriangle(KRSparseMatrix<T>& out, int n) {
    out = KRSparseMatrix<T>();
    out.nCols = n;
    out.nRows = n;
    out.symmetric = true;
    out.rowMajor = true;
    out.triangleKind = 1;
    out.lineStarts.resize(n + 1, 0);
}

}  // namespace

template <typename T>
void KRSparseMatrixAlgo<T>::doPtAP(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& A,
                                   const KRSparseMatrixDyn<T>& expansions, const KRDoMtWMOptions& options) {
    const int n = std::max(0, expansions.nCols);
    const int extra = static_cast<int>(expansions.lines.size());
    emptyUpperTriangle(out, n);
    if (A.lineCount() != n + extra) {
        return;
    }
    // Every line of A P, and of the product, is its own: the lines go to a
    // thread team, each thread with an accumulator of its own.
    long long expansionTerms = 0;
    for (const KRSparseVectorDyn<T>& e : expansions.lines) {
        expansionTerms += e.cells.size();
    }
    // The product's work grows with the square of the expansions' length.
    const int threads = KRParallelServer::threadCountFor(expansionTerms * expansionTerms / std::max(1, extra),
                                                         KRParallelSparseLines::kMinWorkPerThread);
    std::vector<KRSparseAccumulator<T>> accumulators;
    accumulators.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        accumulators.emplace_back(n);
    }
    std::atomic<bool> stopped{false};
    std::atomic<int> expandedDone{0};
    // Line n + j of A P, once for every unknown its expansion holds.
    KRArray<KRSparseVectorDyn<T>> expandedLines(extra);
    KRParallelServer::forEach(extra, threads, [&](long long j, int worker) {
        if (stopped.load()) {
            return;
        }
        KRSparseAccumulator<T>& acc = accumulators[static_cast<size_t>(worker)];
        addLineOfAP(acc, A, n + static_cast<int>(j), T(1), n, expansions);
        flush(acc, expandedLines[j], 0, T(0));
        const int done = ++expandedDone;
        if (worker == 0 && options.onProgress && done % kProgressLines == 0 &&
            !options.onProgress(0.5f * done / std::max(1, extra))) {
            stopped.store(true);
        }
    });
    if (stopped.load()) {
        return;
    }
    // Per unknown, the expansions that hold it (a counting sort).
    KRArray<int> starts(n + 1, 0);
    for (const KRSparseVectorDyn<T>& e : expansions.lines) {
        for (const KRIndexAndValueCell<T>& c : e.cells) {
            ++starts[c.index + 1];
        }
    }
    for (int u = 0; u < n; ++u) {
        starts[u + 1] += starts[u];
    }
    KRArray<int> holders(starts[n]);
    KRArray<T> holderValues(starts[n]);
    KRArray<int> fill(starts.begin(), starts.end() - 1);
    for (int j = 0; j < extra; ++j) {
        for (const KRIndexAndValueCell<T>& c : expansions.lines[j].cells) {
            holders[fill[c.index]] = j;
            holderValues[fill[c.index]++] = c.value;
        }
    }
    std::vector<KRSparseVectorDyn<T>> lines(static_cast<size_t>(threads));
    const KRParallelSparseLines::LineBody<T> lineOfProduct = [&](int u, int worker, KRArray<int>& indices,
                                                                 KRArray<T>& values) {
        KRSparseAccumulator<T>& acc = accumulators[static_cast<size_t>(worker)];
        addLineOfAP(acc, A, u, T(1), n, expansions);
        // Only the upper triangle is kept: each expanded line from column u on.
        for (int h = starts[u]; h < starts[u + 1]; ++h) {
            const KRArray<KRIndexAndValueCell<T>>& cells = expandedLines[holders[h]].cells;
            const KRIndexAndValueCell<T>* from = std::lower_bound(
                cells.begin(), cells.end(), KRIndexAndValueCell<T>(u, T(0)), KRSparseVectorDyn_Comparator<T>());
            for (; from != cells.end(); ++from) {
                acc.add(from->index, holderValues[h] * from->value);
            }
        }
        KRSparseVectorDyn<T>& line = lines[static_cast<size_t>(worker)];
        line.cells.clear();
        flush(acc, line, u, options.dropThreshold);
        for (const KRIndexAndValueCell<T>& c : line.cells) {
            indices.push_back(c.index);
            values.push_back(c.value);
        }
    };
    std::function<bool(float)> progress;
    if (options.onProgress) {
        progress = [&options](float done) { return options.onProgress(0.5f + 0.5f * done); };
    }
    if (!KRParallelSparseLines::build(out, n, threads, lineOfProduct, progress)) {
        emptyUpperTriangle(out, n);
    }
}

template void KRSparseMatrixAlgo<double>::doPtAP(KRSparseMatrix<double>&, const KRSparseMatrix<double>&,
                                                 const KRSparseMatrixDyn<double>&, const KRDoMtWMOptions&);
