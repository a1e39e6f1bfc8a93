#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <functional>

// Static operations on the sparse matrices: storage-order conversion,
// transposition, completion of a stored symmetric triangle and the weighted
// normal products. Instantiated for T = double only.
//
// Every operation needs cell indices within the matrix dimensions (the lines
// of the other storage order) and reports no error. Outputs are built in new
// storage and swapped in, so an output may be the input itself. All are
// linear in the entries plus the lines.
template <typename T>
class KRSparseMatrixAlgo {
public:
    KRSparseMatrixAlgo() = delete;

    // What a weighted normal product stores: triangleKind 0 every entry, 1
    // only the entries whose column is at least their row (other kinds store
    // nothing); rowMajor the storage flag of a compressed result (a dynamic
    // result is always row-major); dropThreshold, compressed result only: a
    // computed entry whose magnitude is not above it is not stored.
    struct KRDoMtWMOptions {
        int triangleKind = 0;
        bool rowMajor = true;
        T dropThreshold = T(1e-16);
        // Called with the share of lines done every kProgressLines lines (on
        // a thread team, before each run of them the calling thread takes;
        // only the calling thread calls it); answering false stops the
        // product and leaves out without entries.
        std::function<bool(float)> onProgress;
    };
    static constexpr int kProgressLines = 256;

    // out = in, compressed, in the other storage order (rowMajor flipped; the
    // dimensions, symmetric flag and triangle kind copied, since the kind
    // names the matrix's triangle). A counting sort over the minor index:
    // each output line comes sorted by input line; duplicate cells and
    // explicit zeros are carried over.
    static void convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& in);
    static void convertToOtherMajorMode(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& in);
    // out = in, compressed, in the same storage order: every line's cells as
    // they stand (duplicates and explicit zeros carried over), the header
    // copied. A dynamic matrix pays a block and a line record per line; the
    // compressed one holds its cells in three flat arrays.
    static void compress(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& in);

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

    // out = M^t W M (n x n, n = M.nCols, symmetric) for the equation rows M
    // (row-major, normalized lines) with one weight per row in W; Mc is M in
    // the other storage order. Accumulated line by line in a dense
    // accumulator, the lines on a thread team when the product is large
    // (the same bytes on any number of threads); explicit zero cells of M
    // create no entry. Long products
    // (seam rows can hold a thousand terms) report through the options.
    static void doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrixDyn<T>& M, const KRSparseMatrix<T>& Mc,
                       const KRArray<T>& W, const KRDoMtWMOptions& options);
    // The same for M compressed (row-major): the same entries, bit for bit.
    static void doMtWM(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& M, const KRSparseMatrix<T>& Mc,
                       const KRArray<T>& W, const KRDoMtWMOptions& options);
    // The same for M given by columns (its lines are the equation matrix's
    // columns, normalized, indices being rows), into a dynamic matrix: the
    // structure is the union of the rows' column lists, so every cell (i, k)
    // has its mirror (k, i); values are stored even when 0, each the sum
    // over the rows both columns hold, in ascending row order. Any triangle
    // kind but 0 leaves n empty lines.
    static void doMtWM(KRSparseMatrixDyn<T>& out, const KRSparseMatrixDyn<T>& M, const KRArray<T>& W,
                       const KRDoMtWMOptions& options);

    // out = P^t A P (n x n, n = expansions.nCols, upper triangle stored,
    // row-major, lines sorted): A is symmetric in full row-major storage over
    // n + expansions.nRows lines; P is the identity on its first n lines and
    // line n + j of P is line j of expansions (indices below n). When rows
    // share long replace equations, their normal product summed over these
    // equations as columns and expanded once per column costs far less than
    // the product of the substituted rows. Entries as doMtWM's (the options'
    // threshold; their progress callback, by runs of lines done, can stop
    // the product and leave out without entries). The expanded lines and
    // the product's lines go to a thread team when the expansions are long.
    static void doPtAP(KRSparseMatrix<T>& out, const KRSparseMatrix<T>& A, const KRSparseMatrixDyn<T>& expansions,
                       const KRDoMtWMOptions& options);
};

extern template class KRSparseMatrixAlgo<double>;
