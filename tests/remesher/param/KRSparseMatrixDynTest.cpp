/*
 * Checks the defaults of the line-based sparse matrix and its product with a vector, including
 * rows without entries and a vector of the wrong length.
 */
#include "remesher/param/KRSparseMatrixDyn.h"

#include <gtest/gtest.h>

namespace {

// [[1, 0, 2], [0, 3, 0]] stored by rows.
KRSparseMatrixDyn<double> twoByThree() {
    KRSparseMatrixDyn<double> m;
    m.nRows = 2;
    m.nCols = 3;
    m.lines.resize(2);
    m.lines[0].addValue(0, 1);
    m.lines[0].addValue(2, 2);
    m.lines[1].addValue(1, 3);
    return m;
}

}  // namespace

TEST(KRSparseMatrixDynTest, NewMatrixIsEmptyRowMajorAndFull) {
    const KRSparseMatrixDyn<double> m;
    EXPECT_TRUE(m.lines.empty());
    EXPECT_EQ(m.nRows, 0);
    EXPECT_EQ(m.nCols, 0);
    EXPECT_TRUE(m.rowMajor);
    EXPECT_FALSE(m.symmetric);
    EXPECT_EQ(m.triangleKind, 0);
}

TEST(KRSparseMatrixDynTest, MultVecTakesLinesAsRows) {
    const KRSparseMatrixDyn<double> m = twoByThree();
    // Longer than the result and filled with old values: the product must resize it to 2 rows and
    // overwrite it, giving 1 * 1 + 2 * 100 = 201 and 3 * 10 = 30.
    KRArray<double> y{9, 9, 9, 9};
    m.multVec(y, KRArray<double>{1, 10, 100});
    EXPECT_EQ(y, (KRArray<double>{201, 30}));
}

TEST(KRSparseMatrixDynTest, MultVecGivesZeroForEmptyAndMissingLines) {
    KRSparseMatrixDyn<double> m = twoByThree();
    // Row 2 has an empty line and row 3 has no line at all, yet the output length follows nRows
    // and both give 0.
    m.nRows = 4;  // rows 2 and 3 hold nothing
    m.lines.resize(3);
    KRArray<double> y;
    m.multVec(y, KRArray<double>{1, 1, 1});
    EXPECT_EQ(y, (KRArray<double>{3, 3, 0, 0}));
}

TEST(KRSparseMatrixDynTest, MultVecLeavesTheOutputForAWrongLength) {
    const KRSparseMatrixDyn<double> m = twoByThree();
    for (const KRArray<double>& x : {KRArray<double>{}, KRArray<double>{1, 2}, KRArray<double>{1, 2, 3, 4}}) {
        // The matrix has 3 columns, so lengths 0, 2 and 4 are refused, and the old 7 must be
        // neither cleared nor resized away.
        KRArray<double> y{7};
        m.multVec(y, x);
        EXPECT_EQ(y, KRArray<double>{7});
    }
}
