/*
 * Checks three operations on sparse matrices: switching between row and column storage,
 * transposing while keeping the storage order, and filling in the missing half of a symmetric
 * triangle. Inputs are built from dense tables or explicit cells, and results are turned back into
 * dense tables to compare the matrix itself. Where the layout matters, line starts, indices and
 * values are compared directly. Several tests also use one matrix as both input and output, or
 * start from an output holding old data, which must not leak into the result.
 */
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef KRSparseMatrixAlgo<double> Algo;
typedef std::vector<std::vector<double>> Dense;

// A dynamic matrix holding the non-zero entries of `rows`, in the given
// storage order.
KRSparseMatrixDyn<double> dynOf(const Dense& rows, bool rowMajor) {
    KRSparseMatrixDyn<double> m;
    m.nRows = static_cast<int>(rows.size());
    // The width is read from the first row, so the rows must all have that length; a table without
    // rows has no columns.
    m.nCols = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    m.rowMajor = rowMajor;
    // The lines must exist before addValue is called on them; there is one per row or per column,
    // depending on the storage order.
    m.lines.resize(rowMajor ? m.nRows : m.nCols);
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            if (rows[r][c] != 0) {
                m.lines[rowMajor ? r : c].addValue(rowMajor ? c : r, rows[r][c]);
            }
        }
    }
    return m;
}

Dense denseOf(const KRSparseMatrix<double>& m) {
    Dense out(m.nRows, std::vector<double>(m.nCols, 0.0));
    for (long long l = 0; l < m.lineCount(); ++l) {
        for (int p = m.lineStarts[l]; p < m.lineStarts[l + 1]; ++p) {
            // The line number l is a row in row-major storage and a column otherwise, and the
            // stored index is the other coordinate. Adding instead of assigning sums cells that
            // share a position.
            const int minor = m.indices[p];
            (m.rowMajor ? out[l][minor] : out[minor][l]) += m.values[p];
        }
    }
    return out;
}

Dense denseOf(const KRSparseMatrixDyn<double>& m) {
    Dense out(m.nRows, std::vector<double>(m.nCols, 0.0));
    for (long long l = 0; l < m.lines.size(); ++l) {
        for (const KRIndexAndValueCell<double>& c : m.lines[l].cells) {
            (m.rowMajor ? out[l][c.index] : out[c.index][l]) += c.value;
        }
    }
    return out;
}

Dense transposed(const Dense& d) {
    // The size is taken from the first row, with an empty table giving an empty result.
    Dense out(d.empty() ? 0 : d[0].size(), std::vector<double>(d.size(), 0.0));
    for (size_t r = 0; r < d.size(); ++r) {
        for (size_t c = 0; c < d[r].size(); ++c) {
            out[c][r] = d[r][c];
        }
    }
    return out;
}

// Requires strictly ascending indices, so a repeated index fails as well as a misplaced one. Lines
// with no entry or a single one pass, as the scan starts at the second entry.
bool linesSorted(const KRSparseMatrix<double>& m) {
    for (long long l = 0; l < m.lineCount(); ++l) {
        for (int p = m.lineStarts[l] + 1; p < m.lineStarts[l + 1]; ++p) {
            if (m.indices[p - 1] >= m.indices[p]) {
                return false;
            }
        }
    }
    return true;
}

// A compressed matrix given line by line, each line {minor, value} cells.
KRSparseMatrix<double> compressedOf(int nRows, int nCols, bool rowMajor, int triangleKind,
                                    const std::vector<std::vector<std::pair<int, double>>>& lines) {
    KRSparseMatrix<double> m;
    m.nRows = nRows;
    m.nCols = nCols;
    m.rowMajor = rowMajor;
    // Set for every matrix built here, even the 2 x 3 one, so the completion tests differ only in
    // shape, storage order, triangle kind and cells.
    m.symmetric = true;
    m.triangleKind = triangleKind;
    for (const auto& line : lines) {
        for (const auto& cell : line) {
            m.indices.push_back(cell.first);
            m.values.push_back(cell.second);
        }
        m.lineStarts.push_back(static_cast<int>(m.indices.size()));
    }
    return m;
}

const Dense kTwoByThree = {{1, 0, 2}, {0, 3, 4}};

}  // namespace

TEST(KRSparseMatrixAlgoTest, NewCompressedMatrixHoldsOneLineStart) {
    const KRSparseMatrix<double> m;
    // The single 0 makes the offsets one longer than the line count, so that line l can be read as
    // lineStarts[l] up to lineStarts[l + 1] with no special case for the last line.
    EXPECT_EQ(m.lineStarts, KRArray<int>{0});
    EXPECT_EQ(m.entryCount(), 0);
    EXPECT_EQ(m.nRows, 0);
    EXPECT_EQ(m.nCols, 0);
    EXPECT_TRUE(m.rowMajor);
    EXPECT_FALSE(m.symmetric);
    EXPECT_EQ(m.triangleKind, 0);
}

TEST(KRSparseMatrixAlgoTest, ConvertingARowMajorMatrixGivesItsColumns) {
    KRSparseMatrixDyn<double> in = dynOf(kTwoByThree, true);
    // The flags are only carried along and need not describe the 2 x 3 values. The kind stays 1
    // because switching the storage order leaves the matrix as it is, unlike a transpose.
    in.triangleKind = 1;
    in.symmetric = true;
    KRSparseMatrix<double> out;
    Algo::convertToOtherMajorMode(out, in);
    EXPECT_FALSE(out.rowMajor);
    EXPECT_EQ(out.nRows, 2);
    EXPECT_EQ(out.nCols, 3);
    EXPECT_TRUE(out.symmetric);
    EXPECT_EQ(out.triangleKind, 1);
    // Columns 0, 1 and 2 hold 1, 1 and 2 entries, so the starts run 0, 1, 2, 4. Column 2 lists row
    // 0 before row 1, giving the values 2, 4 at the end.
    EXPECT_EQ(out.lineStarts, (KRArray<int>{0, 1, 2, 4}));
    EXPECT_EQ(out.indices, (KRArray<int>{0, 1, 0, 1}));
    EXPECT_EQ(out.values, (KRArray<double>{1, 3, 2, 4}));

    KRSparseMatrix<double> back;
    Algo::convertToOtherMajorMode(back, out);
    EXPECT_TRUE(back.rowMajor);
    EXPECT_EQ(back.lineStarts, (KRArray<int>{0, 2, 4}));
    EXPECT_EQ(back.indices, (KRArray<int>{0, 2, 1, 2}));
    EXPECT_EQ(back.values, (KRArray<double>{1, 2, 3, 4}));
}

TEST(KRSparseMatrixAlgoTest, ConversionRoundTripsKeepTheMatrix) {
    const Dense shapes[] = {
        {{0, 5, 0, 1}, {2, 0, 0, 0}, {0, 0, 0, 0}},
        {{7}},
        {{0, 0}, {0, 0}},
        {{1, 2}, {3, 4}, {5, 6}, {0, 8}},
    };
    for (const Dense& d : shapes) {
        for (bool rowMajor : {true, false}) {
            KRSparseMatrix<double> other;
            Algo::convertToOtherMajorMode(other, dynOf(d, rowMajor));
            EXPECT_EQ(other.rowMajor, !rowMajor);
            // Each line of the result is a column when the input was stored by rows, and a row
            // when it was stored by columns.
            EXPECT_EQ(other.lineCount(), rowMajor ? other.nCols : other.nRows);
            EXPECT_EQ(denseOf(other), d);
            EXPECT_TRUE(linesSorted(other));
            KRSparseMatrix<double> same;
            // Has to run before `other` is converted onto itself below, since both conversions
            // must start from the same data.
            Algo::convertToOtherMajorMode(same, other);
            EXPECT_EQ(same.rowMajor, rowMajor);
            EXPECT_EQ(denseOf(same), d);
            // In place gives the same as into another matrix.
            Algo::convertToOtherMajorMode(other, other);
            EXPECT_EQ(other.lineStarts, same.lineStarts);
            EXPECT_EQ(other.indices, same.indices);
            EXPECT_EQ(other.values, same.values);
        }
    }
}

TEST(KRSparseMatrixAlgoTest, ConversionCarriesDuplicatesAndZerosAndOrdersByLine) {
    KRSparseMatrixDyn<double> in;
    in.nRows = 3;
    in.nCols = 2;
    in.lines.resize(3);
    // Cells are pushed directly because addValue would merge the two at index 1 of the last line.
    // The conversion keeps them apart as 2 and 3, in their pushed order, and keeps the stored 0.
    // Column 0 is empty, so the first two starts are both 0.
    in.lines[0].cells.push_back({1, 5});
    in.lines[1].cells.push_back({1, 0});
    in.lines[2].cells.push_back({1, 2});
    in.lines[2].cells.push_back({1, 3});
    KRSparseMatrix<double> out;
    Algo::convertToOtherMajorMode(out, in);
    EXPECT_EQ(out.lineStarts, (KRArray<int>{0, 0, 4}));
    EXPECT_EQ(out.indices, (KRArray<int>{0, 1, 2, 2}));
    EXPECT_EQ(out.values, (KRArray<double>{5, 0, 2, 3}));
}

TEST(KRSparseMatrixAlgoTest, ConvertingAnEmptyMatrixSetsDimensionsAndFlags) {
    KRSparseMatrixDyn<double> in;
    in.nRows = 2;
    in.nCols = 3;
    in.rowMajor = false;
    in.lines.resize(3);
    KRSparseMatrix<double> out;
    // Old entries that the conversion has to clear. The result has 2 rows and therefore 3 starts,
    // all 0.
    out.indices = {4, 4};
    out.values = {1, 1};
    Algo::convertToOtherMajorMode(out, in);
    EXPECT_TRUE(out.rowMajor);
    EXPECT_EQ(out.lineStarts, (KRArray<int>{0, 0, 0}));
    EXPECT_EQ(out.entryCount(), 0);
    EXPECT_EQ(out.values.size(), 0);
}

TEST(KRSparseMatrixAlgoTest, TransposeSwapsDimensionsAndTriangleKind) {
    struct Case {
        bool rowMajor;
        int kindIn;
        int kindOut;
    };
    // A transpose turns an upper triangle into a lower one, so kinds 1 and 2 swap in either
    // storage order, while 0 stays 0.
    const Case cases[] = {{true, 0, 0}, {true, 1, 2}, {false, 2, 1}, {false, 1, 2}};
    for (const Case& c : cases) {
        KRSparseMatrixDyn<double> in = dynOf(kTwoByThree, c.rowMajor);
        in.triangleKind = c.kindIn;
        in.symmetric = c.kindIn != 0;
        KRSparseMatrixDyn<double> out;
        // More lines than the result needs, so the transpose must shrink the output to 3 lines by
        // rows or 2 by columns.
        out.lines.resize(7);
        Algo::getTranspose_InSameMajorMode(out, in);
        EXPECT_EQ(out.rowMajor, c.rowMajor);
        EXPECT_EQ(out.symmetric, in.symmetric);
        EXPECT_EQ(out.triangleKind, c.kindOut);
        EXPECT_EQ(out.nRows, 3);
        EXPECT_EQ(out.nCols, 2);
        EXPECT_EQ(out.lines.size(), c.rowMajor ? 3 : 2);
        EXPECT_EQ(denseOf(out), transposed(kTwoByThree));

        // Transposing in place a second time must restore the input, down to the order of the
        // cells in each line.
        Algo::getTranspose_InSameMajorMode(out, out);
        EXPECT_EQ(out.triangleKind, c.kindIn);
        for (long long l = 0; l < out.lines.size(); ++l) {
            EXPECT_EQ(out.lines[l].cells, in.lines[l].cells);
        }
    }
}

TEST(KRSparseMatrixAlgoTest, CompletionMirrorsTheStoredTriangle) {
    const double a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    struct Case {
        KRSparseMatrix<double> in;
        Dense full;
    };
    const Case cases[] = {
        // Row-major upper triangle.
        {compressedOf(3, 3, true, 1, {{{0, a}, {2, b}}, {{1, c}}, {{2, d}}}), {{a, 0, b}, {0, c, 0}, {b, 0, d}}},
        // Column-major lower triangle: the same matrix.
        {compressedOf(3, 3, false, 2, {{{0, a}, {2, b}}, {{1, c}}, {{2, d}}}), {{a, 0, b}, {0, c, 0}, {b, 0, d}}},
        // A line without its diagonal takes every mirror entry.
        {compressedOf(3, 3, true, 1, {{{0, a}, {1, e}}, {{2, f}}, {{2, d}}}), {{a, e, 0}, {e, 0, f}, {0, f, d}}},
        {compressedOf(2, 2, true, 1, {{}, {{1, c}}}), {{0, 0}, {0, c}}},
    };
    for (const Case& t : cases) {
        KRSparseMatrix<double> m = t.in;
        Algo::convertSymTriangularToFullMatrix(m);
        EXPECT_EQ(m.triangleKind, 0);
        EXPECT_EQ(m.rowMajor, t.in.rowMajor);
        EXPECT_EQ(denseOf(m), t.full);
        EXPECT_TRUE(linesSorted(m));
    }
    KRSparseMatrix<double> m = cases[0].in;
    Algo::convertSymTriangularToFullMatrix(m);
    EXPECT_EQ(m.lineStarts, (KRArray<int>{0, 2, 3, 5}));
    EXPECT_EQ(m.indices, (KRArray<int>{0, 2, 1, 0, 2}));
    EXPECT_EQ(m.values, (KRArray<double>{a, b, c, b, d}));
}

TEST(KRSparseMatrixAlgoTest, CompletionLeavesOtherStoragesUnchanged) {
    const KRSparseMatrix<double> cases[] = {
        // Lines that end at their diagonal.
        compressedOf(2, 2, false, 1, {{{0, 1}}, {{0, 2}, {1, 3}}}),
        compressedOf(2, 2, true, 2, {{{0, 1}}, {{0, 2}, {1, 3}}}),
        // Full storage, no entries, not square.
        compressedOf(2, 2, true, 0, {{{0, 1}, {1, 2}}, {{0, 2}, {1, 3}}}),
        compressedOf(2, 2, true, 1, {{}, {}}),
        compressedOf(2, 3, true, 1, {{{0, 1}, {2, 2}}, {{1, 3}}}),
    };
    for (const KRSparseMatrix<double>& in : cases) {
        KRSparseMatrix<double> m = in;
        Algo::convertSymTriangularToFullMatrix(m);
        EXPECT_EQ(m.lineStarts, in.lineStarts);
        EXPECT_EQ(m.indices, in.indices);
        EXPECT_EQ(m.values, in.values);
        // The kind stays too, so a matrix that was not completed is not marked as full.
        EXPECT_EQ(m.triangleKind, in.triangleKind);
    }
}
