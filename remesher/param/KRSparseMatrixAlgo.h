#pragma once

#include "KRSparseMatrix.h"
#include "KRSparseMatrixDyn.h"

// Static operations on the sparse matrices: storage-order conversion,
// transposition and completion of a stored symmetric triangle. Instantiated
// for T = double only.
//
// Every operation needs cell indices within the matrix dimensions (the lines
// of the other storage order) and reports no error. Outputs are built in new
// storage and swapped in, so an output may be the input itself. All are
// linear in the entries plus the lines.
template <typename T>
class KRSparseMatrixAlgo {
public:
    KRSparseMatrixAlgo() = delete;

    // out = in, compressed, in the other storage order (rowMajor flipped; the
    // dimensions, symmetric flag and triangle kind copied, since the kind
    // names the matrix's triangle). A counting sort over the minor index:
    // each output line comes sorted by input line; duplicate cells and
    // explicit zeros are carried over.
    static void convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& in);
    static void convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& in);

    // out = the transpose of in, in the same storage order: dimensions
    // swapped, rowMajor and symmetric copied, triangle kind 1 and 2
    // exchanged. Lines come out sorted by index.
    static void getTranspose_InSameMajorMode(KRSparseMatrixDyn<T>& out, const KRSparseMatrixDyn<T>& in);

    // Turns a matrix storing one triangle of a symmetric matrix, with every
    // line starting at its diagonal (row-major upper or column-major lower),
    // into full storage, in place, and sets the kind to 0. Each line gets
    // the mirror entries before its own; the diagonal stays once. Other
    // storage kinds, matrices without entries and non-square matrices are
    // left unchanged.
    static void convertSymTriangularToFullMatrix(KRSparseMatrix<T>& m);
};

extern template class KRSparseMatrixAlgo<double>;
