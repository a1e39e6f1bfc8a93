/*
 * Checks the weighted normal product M^t W M in its compressed and dynamic forms. Small matrices
 * are compared with a plain dense triple loop, and hand-made ones pin how cancelled entries,
 * explicit zeros and empty columns are stored. The compressed form takes the equation rows
 * together with their conversion to columns, while the dynamic form takes the columns alone. Large
 * matrices then check that the number of threads and the storage of the rows do not change a
 * single bit of the result.
 */
#include "KRThreadBound.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

typedef KRSparseMatrixAlgo<double> Algo;
typedef std::vector<std::vector<double>> Dense;

// Needs at least one row, since the column count is read from the first. Zeros are not stored, so
// a test that wants an explicit zero has to insert it afterwards.
KRSparseMatrixDyn<double> rowsOf(const Dense& rows) {
    KRSparseMatrixDyn<double> m;
    m.nRows = static_cast<int>(rows.size());
    m.nCols = static_cast<int>(rows[0].size());
    m.lines.resize(m.nRows);
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            if (rows[r][c] != 0.0) {
                m.lines[r].cells.push_back(KRIndexAndValueCell<double>(c, rows[r][c]));
            }
        }
    }
    return m;
}

// The equation matrix stored by columns, as the dynamic product takes it.
KRSparseMatrixDyn<double> columnsOf(const KRSparseMatrixDyn<double>& rows) {
    KRSparseMatrixDyn<double> columns;
    Algo::getTranspose_InSameMajorMode(columns, rows);
    // Each line is now a column of the equations, but nRows and nCols keep the size of the
    // equation matrix and rowMajor tells how to read the lines. A 12 x 7 matrix has 7 lines here.
    columns.nRows = rows.nRows;
    columns.nCols = rows.nCols;
    columns.rowMajor = false;
    return columns;
}

// The reference: entry (i, k) is the sum over the rows r of m[r][i] * m[r][k] * w[r], with no use
// of sparsity or symmetry.
Dense normalProduct(const Dense& m, const std::vector<double>& w) {
    const size_t n = m[0].size();
    Dense out(n, std::vector<double>(n, 0.0));
    for (size_t r = 0; r < m.size(); ++r) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t k = 0; k < n; ++k) {
                out[i][k] += m[r][i] * m[r][k] * w[r];
            }
        }
    }
    return out;
}

Dense denseOf(const KRSparseMatrix<double>& m) {
    Dense out(m.nRows, std::vector<double>(m.nCols, 0.0));
    for (long long l = 0; l < m.lineCount(); ++l) {
        for (int p = m.lineStarts[l]; p < m.lineStarts[l + 1]; ++p) {
            // Values are added, not assigned, so an entry stored twice would show as a wrong sum.
            out[l][m.indices[p]] += m.values[p];
        }
    }
    return out;
}

Dense denseOf(const KRSparseMatrixDyn<double>& m) {
    Dense out(m.nRows, std::vector<double>(m.nCols, 0.0));
    for (long long l = 0; l < m.lines.size(); ++l) {
        for (const KRIndexAndValueCell<double>& c : m.lines[l].cells) {
            out[l][c.index] += c.value;
        }
    }
    return out;
}

// Returns nothing because ASSERT_EQ needs a void function. A size mismatch ends only this helper,
// and the calling test goes on.
void expectNear(const Dense& a, const Dense& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < a[i].size(); ++j) {
            EXPECT_NEAR(a[i][j], b[i][j], 1e-12) << i << "," << j;
        }
    }
}

Dense randomRows(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::uniform_int_distribution<int> column(0, cols - 1);
    Dense m(rows, std::vector<double>(cols, 0.0));
    for (auto& row : m) {
        for (int k = 0; k < 3; ++k) {
            // A column drawn twice is overwritten, so a row has at most three cells, and some
            // columns may stay empty.
            row[column(random)] = value(random);
        }
    }
    return m;
}

TEST(WeightedNormalProduct, BothFormsGiveMtWM) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Dense rows = randomRows(12, 7, seed);
        std::vector<double> weights;
        KRArray<double> w;
        for (int r = 0; r < 12; ++r) {
            // Weights run from 0.5 to 11.5, all different, so a weight taken from the wrong row
            // changes the product.
            weights.push_back(0.5 + r);
            w.push_back(0.5 + r);
        }
        const KRSparseMatrixDyn<double> m = rowsOf(rows);
        KRSparseMatrix<double> byColumns;
        Algo::convertToOtherMajorMode(byColumns, m);
        KRSparseMatrix<double> full;
        Algo::KRDoMtWMOptions options;
        Algo::doMtWM(full, m, byColumns, w, options);
        EXPECT_TRUE(full.symmetric);
        expectNear(denseOf(full), normalProduct(rows, weights));

        options.triangleKind = 1;
        KRSparseMatrix<double> upper;
        Algo::doMtWM(upper, m, byColumns, w, options);
        for (long long l = 0; l < upper.lineCount(); ++l) {
            for (int p = upper.lineStarts[l]; p < upper.lineStarts[l + 1]; ++p) {
                // In the upper triangle, line l holds only columns from l on. This is checked
                // before the triangle is mirrored, which would hide a stray entry.
                EXPECT_GE(upper.indices[p], l);
            }
        }
        Algo::convertSymTriangularToFullMatrix(upper);
        expectNear(denseOf(upper), normalProduct(rows, weights));

        KRSparseMatrixDyn<double> dyn;
        // The options are shared with the triangle product above, so the kind goes back to the
        // full matrix.
        options.triangleKind = 0;
        Algo::doMtWM(dyn, columnsOf(m), w, options);
        expectNear(denseOf(dyn), normalProduct(rows, weights));
        for (long long i = 0; i < dyn.lines.size(); ++i) {
            for (const KRIndexAndValueCell<double>& c : dyn.lines[i].cells) {
                // The pattern has to be symmetric as well as the values: a cell holding 0.0
                // without its mirror would pass the dense comparison.
                bool mirrored = false;
                for (const KRIndexAndValueCell<double>& d : dyn.lines[c.index].cells) {
                    mirrored = mirrored || d.index == i;
                }
                EXPECT_TRUE(mirrored);
            }
        }
    }
}

// Rows (1, 1) and (1, -1) with weight 1: the off-diagonal entries cancel.
TEST(WeightedNormalProduct, CancellationsExplicitZerosAndOtherKinds) {
    KRSparseMatrixDyn<double> m = rowsOf({{1, 1, 0}, {1, -1, 0}, {0, 0, 2}});
    // The explicit zero goes in front to keep the cells in index order.
    m.lines[2].cells.insert(m.lines[2].cells.begin(), KRIndexAndValueCell<double>(0, 0.0));
    const KRArray<double> w = {1, 1, 3};
    KRSparseMatrix<double> byColumns;
    Algo::convertToOtherMajorMode(byColumns, m);
    KRSparseMatrix<double> compressed;
    Algo::KRDoMtWMOptions options;
    Algo::doMtWM(compressed, m, byColumns, w, options);
    // The diagonal is 1 + 1 = 2 twice and 2 * 2 * 3 = 12. The compressed form drops both the
    // cancelled 1 - 1 and the products with the stored zero.
    EXPECT_EQ(compressed.lineStarts, (KRArray<int>{0, 1, 2, 3}));
    EXPECT_EQ(compressed.indices, (KRArray<int>{0, 1, 2}));
    EXPECT_EQ(compressed.values, (KRArray<double>{2, 2, 12}));

    KRSparseMatrixDyn<double> dyn;
    Algo::doMtWM(dyn, columnsOf(m), w, options);
    ASSERT_EQ(dyn.lines.size(), 3);
    // The cancelled entry and the explicit zero's row both leave cells.
    EXPECT_EQ(dyn.lines[0].cells.size(), 3);
    // The dynamic form keeps a cell wherever two columns share a row, whatever the sum: columns 0
    // and 1 cancel, and columns 0 and 2 meet only through the stored zero.
    EXPECT_EQ(dyn.lines[0].cells[1], KRIndexAndValueCell<double>(1, 0.0));
    EXPECT_EQ(dyn.lines[0].cells[2], KRIndexAndValueCell<double>(2, 0.0));

    // Kind 2 yields no entries, but the result keeps its three lines. The compressed output is
    // reused here, so its former entries must be gone too.
    options.triangleKind = 2;
    Algo::doMtWM(compressed, m, byColumns, w, options);
    EXPECT_EQ(compressed.lineStarts, (KRArray<int>{0, 0, 0, 0}));
    Algo::doMtWM(dyn, columnsOf(m), w, options);
    ASSERT_EQ(dyn.lines.size(), 3);
    EXPECT_TRUE(dyn.lines[1].cells.empty());
}

TEST(WeightedNormalProduct, AnEmptyColumnGivesAnEmptyLine) {
    const KRSparseMatrixDyn<double> m = rowsOf({{3, 0, 1}});
    KRSparseMatrix<double> byColumns;
    Algo::convertToOtherMajorMode(byColumns, m);
    KRSparseMatrix<double> compressed;
    Algo::doMtWM(compressed, m, byColumns, KRArray<double>{2}, Algo::KRDoMtWMOptions());
    // With weight 2, the row (3, 0, 1) gives 9 * 2 = 18, 3 * 2 = 6 and 1 * 2 = 2. The repeated 2
    // in lineStarts is the empty line of column 1.
    EXPECT_EQ(compressed.lineStarts, (KRArray<int>{0, 2, 2, 4}));
    EXPECT_EQ(compressed.values, (KRArray<double>{18, 6, 6, 2}));
    KRSparseMatrixDyn<double> dyn;
    Algo::doMtWM(dyn, columnsOf(m), KRArray<double>{2}, Algo::KRDoMtWMOptions());
    EXPECT_TRUE(dyn.lines[1].cells.empty());
}

}  // namespace

// A long product reports its share done and stops, without entries, when the
// report answers false.
TEST(WeightedNormalProduct, ReportsProgressAndStopsWhenAsked) {
    // Three blocks of kProgressLines lines make the expected reports easy to state: one at the
    // start of each block, at 0, 1/3 and 2/3, and none at the end.
    const int cols = 3 * Algo::kProgressLines;
    const Dense rows = randomRows(2 * cols, cols, 7);
    KRArray<double> w(2 * cols, 1.0);
    const KRSparseMatrixDyn<double> m = rowsOf(rows);
    KRSparseMatrix<double> byColumns;
    Algo::convertToOtherMajorMode(byColumns, m);
    KRArray<float> shares;
    Algo::KRDoMtWMOptions options;
    options.onProgress = [&shares](float done) {
        shares.push_back(done);
        return true;
    };
    KRSparseMatrix<double> full;
    Algo::doMtWM(full, m, byColumns, w, options);
    EXPECT_EQ(shares, KRArray<float>({0.0f, 1.0f / 3, 2.0f / 3}));
    KRSparseMatrix<double> plain;
    Algo::doMtWM(plain, m, byColumns, w, Algo::KRDoMtWMOptions());
    // Reporting must not affect the result, so the values are compared exactly.
    EXPECT_EQ(full.values, plain.values);

    // Answers true at 0 and 1/3 and false at 2/3, so the product stops after part of the work is
    // done. The entries are dropped, but lineStarts keeps its full length and the result can still
    // be walked as an empty matrix.
    options.onProgress = [](float done) { return done < 0.5f; };
    KRSparseMatrix<double> stopped;
    Algo::doMtWM(stopped, m, byColumns, w, options);
    EXPECT_EQ(stopped.entryCount(), 0);
    EXPECT_EQ(stopped.lineStarts.size(), cols + 1);
}

namespace {

// Rows of `width` random cells among cols columns: a product of a few
// million cell products, enough for a thread team.
Dense wideRandomRows(int rows, int cols, int width, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::uniform_int_distribution<int> column(0, cols - 1);
    Dense m(rows, std::vector<double>(cols, 0.0));
    for (auto& row : m) {
        for (int k = 0; k < width; ++k) {
            // Repeated columns overwrite each other, so width is an upper bound. With 1200 rows of
            // 60 that is at most 1200 * 60 * 60 = 4,320,000 cell products.
            row[column(random)] = value(random);
        }
    }
    return m;
}

// The sum over the rows both columns hold, by a merge of the two.
double mergedDot(const KRSparseVectorDyn<double>& u, const KRSparseVectorDyn<double>& v, const KRArray<double>& w) {
    double sum = 0.0;
    const KRIndexAndValueCell<double>* a = u.cells.begin();
    const KRIndexAndValueCell<double>* b = v.cells.begin();
    while (a != u.cells.end() && b != v.cells.end()) {
        if (a->index != b->index) {
            // Moves whichever pointer is at the lower index, which is correct only while both
            // columns are sorted by row.
            ++(a->index < b->index ? a : b);
            continue;
        }
        // The grouping matters: floating-point products depend on their order, and the result is
        // compared for equality, so the weight has to be multiplied last.
        sum += (a->value * b->value) * w[a->index];
        ++a;
        ++b;
    }
    return sum;
}

struct Products {
    KRSparseMatrix<double> upper;
    KRSparseMatrixDyn<double> byColumns;
};

Products productsOn(int threads, const KRSparseMatrixDyn<double>& m, const KRArray<double>& w) {
    // Held in a local so that the bound covers the conversion and both products. The tests pass 1
    // for a single thread and 0 for a team.
    const KRThreadBound bound(threads);
    KRSparseMatrix<double> columns;
    Algo::convertToOtherMajorMode(columns, m);
    Products out;
    Algo::KRDoMtWMOptions options;
    options.triangleKind = 1;
    Algo::doMtWM(out.upper, m, columns, w, options);
    Algo::doMtWM(out.byColumns, columnsOf(m), w, Algo::KRDoMtWMOptions());
    return out;
}

}  // namespace

// The lines of a large product go to a thread team: every entry is the same
// sum in the same order as on one thread, and the product by columns adds,
// per entry, the rows both columns hold in ascending order, as a merge of
// the two columns does.
TEST(WeightedNormalProduct, ATeamGivesTheBytesOfOneThread) {
    const int rows = 1200;
    const KRSparseMatrixDyn<double> m = rowsOf(wideRandomRows(rows, 400, 60, 11));
    KRArray<double> w;
    for (int r = 0; r < rows; ++r) {
        w.push_back(0.25 + 0.001 * r);
    }
    const Products one = productsOn(1, m, w);
    const Products team = productsOn(0, m, w);
    EXPECT_EQ(team.upper.lineStarts, one.upper.lineStarts);
    EXPECT_EQ(team.upper.indices, one.upper.indices);
    // Compared with EXPECT_EQ rather than a tolerance: a sum split between threads and joined in
    // another order could differ in the last bits.
    EXPECT_EQ(team.upper.values, one.upper.values);
    const KRSparseMatrixDyn<double> columns = columnsOf(m);
    ASSERT_EQ(team.byColumns.lines.size(), one.byColumns.lines.size());
    for (long long i = 0; i < one.byColumns.lines.size(); ++i) {
        ASSERT_EQ(team.byColumns.lines[i].cells, one.byColumns.lines[i].cells) << i;
        for (const KRIndexAndValueCell<double>& c : one.byColumns.lines[i].cells) {
            // Compares the one-thread result with the merge; the team's cells were just found
            // equal to it, so this covers both.
            ASSERT_EQ(c.value, mergedDot(columns.lines[i], columns.lines[c.index], w)) << i << "," << c.index;
        }
    }
}

// The rows compressed once they are final give the product of the dynamic
// rows bit for bit, with explicit zeros kept in the copy and ignored by the
// product, on one thread and on a team, for both triangle kinds.
TEST(WeightedNormalProduct, CompressedRowsGiveTheBytesOfDynamicOnes) {
    const int rows = 1200;
    KRSparseMatrixDyn<double> m = rowsOf(wideRandomRows(rows, 400, 60, 5));
    m.lines[7].cells.insert(m.lines[7].cells.begin(), KRIndexAndValueCell<double>(0, 0.0));
    KRArray<double> w;
    for (int r = 0; r < rows; ++r) {
        w.push_back(0.5 + 0.002 * r);
    }
    KRSparseMatrix<double> packed;
    Algo::compress(packed, m);
    EXPECT_EQ(packed.nRows, m.nRows);
    EXPECT_EQ(packed.nCols, m.nCols);
    // Compression must not filter: the zero inserted in row 7 is still its first entry.
    EXPECT_EQ(packed.indices[packed.lineStarts[7]], 0);
    KRSparseMatrix<double> columns;
    Algo::convertToOtherMajorMode(columns, m);
    KRSparseMatrix<double> packedColumns;
    // Building the columns from the packed rows has to give the same arrays as from the dynamic
    // ones, stored zero included.
    Algo::convertToOtherMajorMode(packedColumns, packed);
    EXPECT_EQ(packedColumns.indices, columns.indices);
    EXPECT_EQ(packedColumns.values, columns.values);
    for (const int threads : {1, 0}) {
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", kind " << kind);
            const KRThreadBound bound(threads);
            Algo::KRDoMtWMOptions options;
            options.triangleKind = kind;
            KRSparseMatrix<double> fromDynamic;
            Algo::doMtWM(fromDynamic, m, columns, w, options);
            KRSparseMatrix<double> fromPacked;
            // Both products use the same columns, so the form of the rows is the only difference
            // between them.
            Algo::doMtWM(fromPacked, packed, columns, w, options);
            EXPECT_EQ(fromPacked.lineStarts, fromDynamic.lineStarts);
            EXPECT_EQ(fromPacked.indices, fromDynamic.indices);
            EXPECT_EQ(fromPacked.values, fromDynamic.values);
        }
    }
}
