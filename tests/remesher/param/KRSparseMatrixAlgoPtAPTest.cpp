/*
 * Checks a sparse triple product P^t A P, which shrinks a square matrix over n unknowns plus some
 * extra columns to the n unknowns. Line j of the expansions gives column n + j as a combination of
 * the unknowns. Small dense inputs go through the two converters into doPtAP, and the result is
 * compared with a plain dense evaluation. The other tests cover a size mismatch, a progress
 * callback that answers false, and equal output with and without a thread team.
 */
#include "KRThreadBound.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

typedef KRSparseMatrixAlgo<double> Algo;
typedef std::vector<std::vector<double>> Dense;

// Expects a square, symmetric `a`: nCols is taken from the row count and the flag is set without
// looking at the values. A new matrix already holds the line start 0, so pushing one end per line
// completes the offsets.
KRSparseMatrix<double> compressedOf(const Dense& a) {
    KRSparseMatrix<double> m;
    m.nRows = static_cast<int>(a.size());
    m.nCols = static_cast<int>(a.size());
    m.symmetric = true;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t k = 0; k < a.size(); ++k) {
            if (a[i][k] != 0.0) {
                m.indices.push_back(static_cast<int>(k));
                m.values.push_back(a[i][k]);
            }
        }
        m.lineStarts.push_back(static_cast<int>(m.indices.size()));
    }
    return m;
}

// The width n is passed in because `e` may be empty and then could not tell it.
KRSparseMatrixDyn<double> expansionsOf(const Dense& e, int n) {
    KRSparseMatrixDyn<double> m;
    m.nRows = static_cast<int>(e.size());
    m.nCols = n;
    m.lines.resize(e.size());
    for (size_t j = 0; j < e.size(); ++j) {
        for (int u = 0; u < n; ++u) {
            if (e[j][u] != 0.0) {
                m.lines[j].cells.push_back(KRIndexAndValueCell<double>(u, e[j][u]));
            }
        }
    }
    return m;
}

// P^t A P by the definition, P the identity over the first n lines and the
// expansions below.
Dense expanded(const Dense& a, const Dense& e, int n) {
    // Needs a.size() == n + e.size(), and n values in each line of `e`. With one shared column, P
    // has the lines {1, 0}, {0, 1}, {0.5, 2}, so out[0][1] = 0 + 1 * 2 + 0.5 * -2 + 0.5 * 5 * 2 =
    // 6.
    const size_t wide = a.size();
    Dense p(wide, std::vector<double>(n, 0.0));
    for (int u = 0; u < n; ++u) {
        p[u][u] = 1.0;
    }
    for (size_t j = 0; j < e.size(); ++j) {
        p[n + j] = e[j];
    }
    Dense out(n, std::vector<double>(n, 0.0));
    for (int u = 0; u < n; ++u) {
        for (int v = 0; v < n; ++v) {
            for (size_t i = 0; i < wide; ++i) {
                for (size_t k = 0; k < wide; ++k) {
                    out[u][v] += p[i][u] * a[i][k] * p[k][v];
                }
            }
        }
    }
    return out;
}

}  // namespace

TEST(KRSparseMatrixAlgoPtAP, ExpandsTheLongColumnsIntoTheUpperTriangle) {
    struct Case {
        const char* name;
        Dense a;
        Dense expansions;
        int n;
    };
    const Case cases[] = {
        {"no expansion", {{2, -1}, {-1, 3}}, {}, 2},
        {"one column shared by two unknowns", {{4, 0, 1}, {0, 1, -2}, {1, -2, 5}}, {{0.5, 2}}, 2},
        {"two columns coupled to each other",
         {{3, 1, 0, 2, 0}, {1, 2, 1, 0, -1}, {0, 1, 4, 1, 0}, {2, 0, 1, 6, 3}, {0, -1, 0, 3, 2}},
         {{1, 0, -1}, {0, 2, 1}},
         3},
        {"an expansion cancelling an unknown's own entry", {{1, -1}, {-1, 1}}, {{1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRSparseMatrix<double> out;
        Algo::KRDoMtWMOptions options;
        options.triangleKind = 1;
        Algo::doPtAP(out, compressedOf(c.a), expansionsOf(c.expansions, c.n), options);
        // Must hold before the loops below, which read lineStarts up to index c.n.
        ASSERT_EQ(out.lineCount(), c.n);
        const Dense want = expanded(c.a, c.expansions, c.n);
        // Starts at 0 so that an absent entry counts as 0: the cancelling case gives 1 - 1 - 1 + 1
        // = 0 and passes whether or not that cell is stored.
        Dense got(c.n, std::vector<double>(c.n, 0.0));
        for (int u = 0; u < c.n; ++u) {
            for (int p = out.lineStarts[u]; p < out.lineStarts[u + 1]; ++p) {
                // Lines hold their upper triangle only, sorted.
                EXPECT_GE(out.indices[p], u);
                if (p > out.lineStarts[u]) {
                    EXPECT_LT(out.indices[p - 1], out.indices[p]);
                }
                got[u][out.indices[p]] = out.values[p];
            }
        }
        for (int u = 0; u < c.n; ++u) {
            for (int v = u; v < c.n; ++v) {
                EXPECT_NEAR(got[u][v], want[u][v], 1e-12) << u << " " << v;
            }
        }
    }
}

TEST(KRSparseMatrixAlgoPtAP, AWideMatrixOfAnotherSizeGivesNoEntries) {
    KRSparseMatrix<double> out;
    // Two expansions over one unknown call for a wide matrix of size 3, but this one has size 2.
    // The product still gets its one line, left empty.
    const Dense a = {{1, 0}, {0, 1}};
    Algo::doPtAP(out, compressedOf(a), expansionsOf({{1}, {1}}, 1), Algo::KRDoMtWMOptions());
    EXPECT_EQ(out.lineCount(), 1);
    EXPECT_EQ(out.entryCount(), 0);
}

TEST(KRSparseMatrixAlgoPtAP, AProgressAnswerOfFalseStopsWithoutEntries) {
    // Enough work between reports for the callback to be asked.
    const int n = 3000;
    KRSparseMatrixDyn<double> expansions;
    expansions.nCols = n;
    expansions.nRows = 2;
    expansions.lines.resize(2);
    // Each of the 3002 lines of `a` refers to both expansions of 3000 cells, so expanding them all
    // means about 18 million cells.
    for (int u = 0; u < n; ++u) {
        expansions.lines[0].cells.push_back(KRIndexAndValueCell<double>(u, 1.0));
        expansions.lines[1].cells.push_back(KRIndexAndValueCell<double>(u, -1.0));
    }
    KRSparseMatrix<double> a;
    a.nRows = a.nCols = n + 2;
    for (int i = 0; i < n + 2; ++i) {
        for (const int k : {n, n + 1}) {
            a.indices.push_back(k);
            a.values.push_back(1.0);
        }
        a.lineStarts.push_back(static_cast<int>(a.indices.size()));
    }
    int asked = 0;
    Algo::KRDoMtWMOptions options;
    options.onProgress = [&asked](float) {
        ++asked;
        return false;
    };
    KRSparseMatrix<double> out;
    Algo::doPtAP(out, a, expansions, options);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(out.lineCount(), n);
    EXPECT_EQ(out.entryCount(), 0);
}

// Long expansions send the expanded lines and the product's lines to a
// thread team: the product holds the bytes of one thread.
TEST(KRSparseMatrixAlgoPtAP, ATeamGivesTheBytesOfOneThread) {
    const int n = 600;
    const int extra = 24;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> unknown(0, n - 1);
    std::uniform_int_distribution<int> line(0, n + extra - 1);
    Dense a(n + extra, std::vector<double>(n + extra, 0.0));
    for (int i = 0; i < n + extra; ++i) {
        a[i][i] = 4.0;
        for (int k = 0; k < 6; ++k) {
            const int j = line(random);
            // Writing both mirror cells keeps `a` symmetric even when a later draw hits the same
            // place or the diagonal.
            a[i][j] = a[j][i] = value(random);
        }
    }
    Dense e(extra, std::vector<double>(n, 0.0));
    for (auto& expansion : e) {
        for (int k = 0; k < 400; ++k) {
            expansion[unknown(random)] = value(random);
        }
    }
    const KRSparseMatrix<double> wide = compressedOf(a);
    const KRSparseMatrixDyn<double> expansions = expansionsOf(e, n);
    KRSparseMatrix<double> products[2];
    for (const int threads : {1, 0}) {
        // Lives for one pass of the loop, so the first bound is gone before the second product is
        // computed.
        const KRThreadBound bound(threads);
        Algo::doPtAP(products[threads == 1 ? 0 : 1], wide, expansions, Algo::KRDoMtWMOptions());
    }
    // More entries than lines rules out two empty or purely diagonal products that would match
    // trivially.
    EXPECT_GT(products[0].entryCount(), n);
    EXPECT_EQ(products[1].lineStarts, products[0].lineStarts);
    EXPECT_EQ(products[1].indices, products[0].indices);
    // Compared without a tolerance: rounding depends on the order of additions, so a team must not
    // change any sum even in its last bit.
    EXPECT_EQ(products[1].values, products[0].values);
}
