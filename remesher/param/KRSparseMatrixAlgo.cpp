/*
 * Stores a sparse matrix again in another layout: the other storage order, flat arrays, the
 * transpose, or full storage made from one triangle. The two order conversions hand a cell walker
 * to one shared counting sort, then copy the header with the order flag flipped. The transpose
 * scatters cells into growable lines instead, and the triangle completion repeats the count, sum
 * and scatter scheme on arrays of its own. Results are built aside while the input is still being
 * read, and swapped in once the reading is done.
 */
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// The count of lines in the other storage order: the range of minor indices.
int minorCount(int nCols, int nRows, bool rowMajor) { return std::max(0, rowMajor ? nCols : nRows); }

// Counting sort of the cells of `lineCount` lines into the other storage
// order. forEachCell(l, f) calls f(minor, value) for each cell of line l.
template <typename T, typename ForEachCell>
void countingSortToOtherMode(KRSparseMatrix<T>& out, int minorLines, long long lineCount, long long cellCount,
                             ForEachCell forEachCell) {
    // Counts go one slot to the right, so that after scattering this array is already the finished
    // lineStarts. Minor indices 0, 2, 2 over three output lines count to [0, 1, 0, 2], the running
    // sums make it [0, 0, 1, 1], and the scatter advances it to [0, 1, 1, 3].
    KRArray<int> starts(static_cast<long long>(minorLines) + 1, 0);
    for (long long l = 0; l < lineCount; ++l) {
        forEachCell(l, [&](int c, const T&) {
            assert(c >= 0 && c < minorLines);
            ++starts[c + 1];
        });
    }
    // Exclusive running sums: starts[c + 1] becomes the first position of
    // output line c, and advances to its end while scattering.
    int running = 0;
    for (int c = 0; c < minorLines; ++c) {
        const int count = starts[c + 1];
        starts[c + 1] = running;
        running += count;
    }
    // cellCount must equal the number of cells forEachCell yields, since the scatter writes by
    // position and does not grow these arrays.
    KRArray<int> indices(cellCount);
    KRArray<T> values(cellCount);
    // The second walk must yield the same cells as the counting walk. Taking the input lines in
    // ascending order is what leaves each output line sorted without a comparison sort.
    for (long long l = 0; l < lineCount; ++l) {
        forEachCell(l, [&](int c, const T& v) {
            const int at = starts[c + 1]++;
            indices[at] = static_cast<int>(l);
            values[at] = v;
        });
    }
    out.lineStarts.swap(starts);
    out.indices.swap(indices);
    out.values.swap(values);
}

// Works for both matrix types, since they name their header fields alike.
template <typename T, typename In>
void copyHeaderFlipped(KRSparseMatrix<T>& out, const In& in) {
    out.nCols = in.nCols;
    out.nRows = in.nRows;
    out.symmetric = in.symmetric;
    out.triangleKind = in.triangleKind;
    out.rowMajor = !in.rowMajor;
}

// Transposing moves entry (r, c) to (c, r), so an upper triangle becomes a lower one; full storage
// stays 0.
int oppositeTriangle(int kind) {
    if (kind == 1) {
        return 2;
    }
    return kind == 2 ? 1 : 0;
}

}  // namespace

template <typename T>
void KRSparseMatrixAlgo<T>::convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& in) {
    long long cellCount = 0;
    for (const KRSparseVectorDyn<T>& line : in.lines) {
        cellCount += line.cells.size();
    }
    const int minorLines = minorCount(in.nCols, in.nRows, in.rowMajor);
    KRSparseMatrix<T> result;
    countingSortToOtherMode(result, minorLines, in.lines.size(), cellCount, [&](long long l, auto&& f) {
        for (const KRIndexAndValueCell<T>& c : in.lines[l].cells) {
            f(c.index, c.value);
        }
    });
    // The sort fills only the three arrays, so the header is copied here, before the swap, while
    // in still holds its old contents even if it is out.
    copyHeaderFlipped(result, in);
    std::swap(out, result);
}

template <typename T>
void KRSparseMatrixAlgo<T>::convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& in) {
    const int minorLines = minorCount(in.nCols, in.nRows, in.rowMajor);
    KRSparseMatrix<T> result;
    countingSortToOtherMode(result, minorLines, in.lineCount(), in.entryCount(), [&](long long l, auto&& f) {
        for (int p = in.lineStarts[l]; p < in.lineStarts[l + 1]; ++p) {
            f(in.indices[p], in.values[p]);
        }
    });
    copyHeaderFlipped(result, in);
    std::swap(out, result);
}

template <typename T>
void KRSparseMatrixAlgo<T>::compress(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& in) {
    KRSparseMatrix<T> result;
    long long cellCount = 0;
    for (const KRSparseVectorDyn<T>& line : in.lines) {
        cellCount += line.cells.size();
    }
    result.lineStarts.reserve(in.lines.size() + 1);
    result.indices.reserve(cellCount);
    result.values.reserve(cellCount);
    for (const KRSparseVectorDyn<T>& line : in.lines) {
        for (const KRIndexAndValueCell<T>& c : line.cells) {
            result.indices.push_back(c.index);
            result.values.push_back(c.value);
        }
        // The starts begin as [0] and each line appends its end, so an empty line repeats the
        // previous value: lines of 2, 0 and 1 cells give [0, 2, 2, 3].
        result.lineStarts.push_back(static_cast<int>(result.indices.size()));
    }
    result.nCols = in.nCols;
    result.nRows = in.nRows;
    result.rowMajor = in.rowMajor;
    result.symmetric = in.symmetric;
    result.triangleKind = in.triangleKind;
    std::swap(out, result);
}

template <typename T>
void KRSparseMatrixAlgo<T>::getTranspose_InSameMajorMode(KRSparseMatrixDyn<T>& out, const KRSparseMatrixDyn<T>& in) {
    KRSparseMatrixDyn<T> result;
    result.nRows = in.nCols;
    result.nCols = in.nRows;
    result.rowMajor = in.rowMajor;
    result.symmetric = in.symmetric;
    result.triangleKind = oppositeTriangle(in.triangleKind);
    // Counted from the already swapped dimensions: a row-major input of 2 rows and 3 columns gives
    // 3 output lines, one per input column.
    const int lineCount = std::max(0, result.rowMajor ? result.nRows : result.nCols);
    result.lines.resize(lineCount);
    for (long long l = 0; l < in.lines.size(); ++l) {
        for (const KRIndexAndValueCell<T>& c : in.lines[l].cells) {
            assert(c.index >= 0 && c.index < lineCount);
            result.lines[c.index].cells.push_back(KRIndexAndValueCell<T>(static_cast<int>(l), c.value));
        }
    }
    // Already in order for inputs without repeated indices; the sort only
    // settles the order of repeated ones.
    for (KRSparseVectorDyn<T>& line : result.lines) {
        std::stable_sort(line.cells.begin(), line.cells.end(), KRSparseVectorDyn_Comparator<T>());
    }
    std::swap(out, result);
}

template <typename T>
void KRSparseMatrixAlgo<T>::convertSymTriangularToFullMatrix(KRSparseMatrix<T>& m) {
    // In these two layouts a line's own indices are never below the line number, so mirrors, whose
    // indices are below it, can all go in front and the line stays sorted.
    const bool startsAtDiagonal = (m.triangleKind == 1 && m.rowMajor) || (m.triangleKind == 2 && !m.rowMajor);
    if (!startsAtDiagonal || m.entryCount() == 0) {
        return;
    }
    const long long lineCount = m.lineCount();
    if (minorCount(m.nCols, m.nRows, m.rowMajor) != lineCount) {
        return;
    }
    // Line i gets the mirrors (j, i) of the entries of the lines j < i, in
    // the order of j, then its own entries, which start at the diagonal:
    // the counts first, then each line's own entries and its scattered
    // mirrors straight into place, with no transposed copy in between.
    KRArray<int> starts(lineCount + 1, 0);
    for (long long i = 0; i < lineCount; ++i) {
        starts[i + 1] += m.lineStarts[i + 1] - m.lineStarts[i];
        for (int p = m.lineStarts[i]; p < m.lineStarts[i + 1]; ++p) {
            // A diagonal entry is its own mirror and must not be counted twice.
            if (m.indices[p] != i) {
                ++starts[m.indices[p] + 1];
            }
        }
    }
    for (long long i = 0; i < lineCount; ++i) {
        starts[i + 1] += starts[i];
    }
    KRArray<int> fill(starts.begin(), starts.end() - 1);
    KRArray<int> indices(starts[lineCount]);
    KRArray<T> values(starts[lineCount]);
    for (long long i = 0; i < lineCount; ++i) {
        // Own entries take the last slots of the line; the slots before them are filled through
        // fill[i] by the earlier lines.
        int own = starts[i + 1] - (m.lineStarts[i + 1] - m.lineStarts[i]);
        for (int p = m.lineStarts[i]; p < m.lineStarts[i + 1]; ++p) {
            const int j = m.indices[p];
            indices[own] = j;
            values[own] = m.values[p];
            ++own;
            if (j != i) {
                assert(j > i && j < lineCount);
                const int at = fill[j]++;
                indices[at] = static_cast<int>(i);
                values[at] = m.values[p];
            }
        }
    }
    m.lineStarts.swap(starts);
    m.indices.swap(indices);
    m.values.swap(values);
    m.triangleKind = 0;
}

// Instantiates the members defined in this source; the weighted products are instantiated where
// their templates are defined.
template class KRSparseMatrixAlgo<double>;
