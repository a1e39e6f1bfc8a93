#pragma once

#include "framework/core/KRArray.h"

// A compressed sparse matrix in three flat arrays. Plain value type.
//
// The cells of line l are the positions lineStarts[l] .. lineStarts[l + 1] - 1
// of `indices` (minor index of each entry) and `values`; lineStarts holds one
// entry per line plus one, the first 0. nCols, nRows, rowMajor, symmetric and
// triangleKind mean what they mean for KRSparseMatrixDyn. With rowMajor clear
// the three arrays are a compressed-column matrix as CHOLMOD takes it.
// A new matrix has lineStarts = [0], no entries, 0 x 0, row-major, not
// symmetric, kind 0. The remesher uses T = double only.
template <typename T>
class KRSparseMatrix {
public:
    KRArray<int> lineStarts{0};
    KRArray<int> indices;
    KRArray<T> values;
    int nCols = 0;
    int nRows = 0;
    bool rowMajor = true;
    bool symmetric = false;
    int triangleKind = 0;

    // The number of lines (one fewer than the line starts).
    long long lineCount() const { return lineStarts.empty() ? 0 : lineStarts.size() - 1; }
    // The number of stored entries.
    long long entryCount() const { return indices.size(); }
};
