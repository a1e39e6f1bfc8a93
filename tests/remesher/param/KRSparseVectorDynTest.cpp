/*
 * Checks a sparse line kept as index and value cells: adding a value in place, normalizing cells
 * pushed in any order, and forming a scaled sum of two lines. The tables give cells before and
 * after, compared exactly, so a stored zero differs from an absent cell. That matters because
 * adding a value keeps zero sums, while normalizing drops them.
 */
#include "remesher/param/KRSparseVectorDyn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<int, double>> Cells;

// Pushes the cells as given, without addValue, so a line can start out unsorted or with repeated
// indices.
KRSparseVectorDyn<double> lineOf(const Cells& cells) {
    KRSparseVectorDyn<double> line;
    for (const auto& c : cells) {
        line.cells.push_back(KRIndexAndValueCell<double>(c.first, c.second));
    }
    return line;
}

Cells cellsOf(const KRSparseVectorDyn<double>& line) {
    Cells out;
    for (const KRIndexAndValueCell<double>& c : line.cells) {
        out.push_back({c.index, c.value});
    }
    return out;
}

}  // namespace

TEST(KRSparseVectorDynTest, AddValueKeepsTheLineSortedAndKeepsZeroSums) {
    struct Case {
        Cells before;
        int index;
        double value;
        Cells after;
    };
    const Case cases[] = {
        {{}, 4, 1.5, {{4, 1.5}}},
        {{}, 2, 0.0, {{2, 0.0}}},
        {{{1, 2}, {5, 3}}, 3, 4, {{1, 2}, {3, 4}, {5, 3}}},
        {{{1, 2}, {3, 4}, {5, 3}}, 5, -3, {{1, 2}, {3, 4}, {5, 0}}},
        {{{1, 2}, {5, 3}}, 0, 1, {{0, 1}, {1, 2}, {5, 3}}},
        {{{1, 2}, {5, 3}}, 9, 1, {{1, 2}, {5, 3}, {9, 1}}},
        {{{1, 2}, {5, 3}}, 1, 0.5, {{1, 2.5}, {5, 3}}},
    };
    // Adding -3 at index 5, where 3 is stored, leaves the cell {5, 0} in place; a new index is
    // inserted at its sorted position.
    for (const Case& c : cases) {
        KRSparseVectorDyn<double> line = lineOf(c.before);
        line.addValue(c.index, c.value);
        EXPECT_EQ(cellsOf(line), c.after) << "adding at " << c.index;
    }
}

TEST(KRSparseVectorDynTest, ReorderSortsSumsAndDropsZeros) {
    struct Case {
        Cells pushed;
        Cells normalized;
    };
    const Case cases[] = {
        {{}, {}},
        {{{4, 1}, {2, 5}, {4, -1}, {7, 0}, {4, 2}}, {{2, 5}, {4, 2}}},
        {{{3, 1}, {3, -1}}, {}},
        // A sum that passes through 0 restarts; the total still arrives.
        {{{3, 1}, {3, -1}, {3, 2}}, {{3, 2}}},
        // The cells after a sum dropped at the front take its place.
        {{{7, 1}, {2, 1}, {5, 4}, {2, -1}}, {{5, 4}, {7, 1}}},
        {{{9, 1}, {0, 2}, {5, 3}}, {{0, 2}, {5, 3}, {9, 1}}},
        {{{1, 0}, {1, 0}}, {}},
    };
    // In the second case index 4 collects 1 - 1 + 2 = 2, and the lone 0 at index 7 is dropped,
    // leaving {2, 5}, {4, 2}.
    for (const Case& c : cases) {
        KRSparseVectorDyn<double> line = lineOf(c.pushed);
        line.reorderAndAddAfterSomePush();
        EXPECT_EQ(cellsOf(line), c.normalized);
    }
}

TEST(KRSparseVectorDynTest, ReorderKeepsNaNCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KRSparseVectorDyn<double> line = lineOf({{6, nan}, {2, 1}});
    line.reorderAndAddAfterSomePush();
    ASSERT_EQ(line.cells.size(), 2);
    EXPECT_EQ(line.cells[0].index, 2);
    EXPECT_EQ(line.cells[1].index, 6);
    // NaN equals nothing, itself included, so the value needs isnan instead of a comparison of
    // cells.
    EXPECT_TRUE(std::isnan(line.cells[1].value));
}

TEST(KRSparseVectorDynTest, LinearSumMergesByIndex) {
    struct Case {
        double a;
        Cells u;
        double b;
        Cells v;
        Cells sum;
    };
    const Case cases[] = {
        {1, {{0, 1}, {2, 3}}, -1, {{0, 1}, {2, 3}}, {}},
        // Cells in only one line stay, even when scaled to 0.
        {1, {{1, 4}}, 0, {{0, 5}, {1, 2}, {3, 7}}, {{0, 0}, {1, 4}, {3, 0}}},
        {2, {{0, 1}, {4, 1}}, 3, {{1, 1}, {4, 1}, {6, 2}}, {{0, 2}, {1, 3}, {4, 5}, {6, 6}}},
        {1, {}, 2, {{3, 1}}, {{3, 2}}},
        {1, {}, 1, {}, {}},
    };
    // In the first case both shared indices cancel and vanish, unlike the one-sided cells scaled
    // to 0. In the third, index 4 gives 2 * 1 + 3 * 1 = 5.
    for (const Case& c : cases) {
        // Output and scratch start with unrelated cells, none of which may show up in the sum.
        KRSparseVectorDyn<double> out = lineOf({{99, 99}});
        KRSparseVectorDyn<double> scratch = lineOf({{42, 1}});
        mySetAsLinearSumOf(out, scratch, c.a, lineOf(c.u), c.b, lineOf(c.v));
        EXPECT_EQ(cellsOf(out), c.sum);
    }
}

TEST(KRSparseVectorDynTest, LinearSumMayOverwriteAnInput) {
    KRSparseVectorDyn<double> u = lineOf({{0, 1}, {3, 2}});
    const KRSparseVectorDyn<double> v = lineOf({{1, 1}, {2, 1}, {3, 1}, {5, 1}});
    KRSparseVectorDyn<double> scratch;
    // The sum has 5 cells where `u` had 2. Writing it straight into `u` would put {1, 1} over {3,
    // 2} before that cell was read, hence the separate scratch line.
    mySetAsLinearSumOf(u, scratch, 1.0, u, 1.0, v);
    EXPECT_EQ(cellsOf(u), (Cells{{0, 1}, {1, 1}, {2, 1}, {3, 3}, {5, 1}}));

    KRSparseVectorDyn<double> w = lineOf({{0, 1}, {3, 2}});
    // Now the second input is overwritten, with a scratch line already used once. Index 3 gives 1
    // - 2 * 2 = -3.
    mySetAsLinearSumOf(w, scratch, 1.0, v, -2.0, w);
    EXPECT_EQ(cellsOf(w), (Cells{{0, -2}, {1, 1}, {2, 1}, {3, -3}, {5, 1}}));
}
