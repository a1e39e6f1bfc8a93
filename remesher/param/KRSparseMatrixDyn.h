#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRSparseVectorDyn.h"

#include <cassert>

// A growable sparse matrix made of sparse lines. Plain value type.
//
// rowMajor: each line is a row (cells indexed by column) when set, a column
// (cells indexed by row) when clear; there are nRows lines in row-major
// storage and nCols otherwise, and cell indices lie in the other dimension.
// symmetric: the matrix equals its transpose; with full storage every
// off-diagonal entry is present in both lines it joins.
// triangleKind: 0 both triangles stored, 1 only the upper triangle (column
// index >= row index), 2 only the lower one. It names the triangle of the
// matrix whatever the storage order: a row-major upper triangle starts each
// row at its diagonal, a column-major upper triangle ends each column there.
// A new matrix is empty: 0 x 0, row-major, not symmetric, kind 0.
// The remesher uses T = double; the Hermitian solver takes
// std::complex<double>.
template <typename T>
class KRSparseMatrixDyn {
public:
    KRArray<KRSparseVectorDyn<T>> lines;
    int nCols = 0;
    int nRows = 0;
    bool rowMajor = true;
    bool symmetric = false;
    int triangleKind = 0;

    // y = the lines taken as rows times x: entry i of y is the sum over the
    // cells of line i of x[cell index] * cell value (0 for an empty or
    // missing line). That is A x for row-major storage and for symmetric
    // matrices with full storage. When x does not hold exactly nCols values,
    // y is left unchanged. Cell indices must be below nCols.
    void multVec(KRArray<T>& y, const KRArray<T>& x) const {
        if (x.size() != nCols) {
            return;
        }
        const long long rows = nRows > 0 ? nRows : 0;
        y.resize(rows);
        for (long long i = 0; i < rows; ++i) {
            T sum = T(0);
            if (i < lines.size()) {
                for (const KRIndexAndValueCell<T>& c : lines[i].cells) {
                    assert(c.index >= 0 && c.index < nCols);
                    sum += x[c.index] * c.value;
                }
            }
            y[i] = sum;
        }
    }
};
