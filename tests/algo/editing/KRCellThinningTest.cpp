/*
 * Thins lists of point indices to one per lattice cell and compares the survivors, order included,
 * with a written list. The table's rows share one set of positions and weights, so a row gives
 * only its points, pitch and survivors. The second test uses coordinates whose cell numbers fit no
 * int.
 */
#include "algo/editing/KRCellThinning.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// points and kept hold indices into the test's positions. An initializer_list only views its
// array, which here lives as long as the table, so a row must not be copied to outlive it.
struct ThinningCase {
    const char* what;
    std::initializer_list<int> points;
    float cellSize;
    std::initializer_list<int> kept;
};

}  // namespace

// Points 0 to 5 on the x axis at 0.1, 0.2, 0.9, 1.5, 2.5 and -0.5 (cells of
// pitch 1: 0 0 0 1 2 -1), weighted 1, 3, 3, 2, 0 and 5.
TEST(KRCellThinningTest, EachCellKeepsItsHeaviestPointInTheOrderListed) {
    KRArray<KRVec3f> positions = {KRVec3f(0.1f, 0.0f, 0.0f), KRVec3f(0.2f, 0.0f, 0.0f), KRVec3f(0.9f, 0.0f, 0.0f),
                                  KRVec3f(1.5f, 0.0f, 0.0f), KRVec3f(2.5f, 0.0f, 0.0f), KRVec3f(-0.5f, 0.0f, 0.0f)};
    const KRArray<float> weights = {1.0f, 3.0f, 3.0f, 2.0f, 0.0f, 5.0f};
    // Row two lists 0, 2, 1 in cell 0 with weights 1, 3, 3: point 2 ties with 1 but is listed
    // first, so it stays. Point 4 weighs 0 and still holds its cell.
    const ThinningCase cases[] = {
        {"one point a cell, a negative cell among them", {3, 4, 5}, 1.0f, {3, 4, 5}},
        {"the heaviest of a cell, the first listed among equals", {0, 2, 1, 3}, 1.0f, {2, 3}},
        {"the order of the list, not of the cells", {4, 5, 3, 0}, 1.0f, {4, 5, 3, 0}},
        {"cells finer than the points keep them all", {0, 1, 2}, 0.05f, {0, 1, 2}},
        {"one cell for them all", {0, 1, 2, 3, 4}, 10.0f, {1}},
        {"no pitch keeps every point", {1, 0, 2}, 0.0f, {1, 0, 2}},
        {"nothing listed", {}, 1.0f, {}},
    };
    const KRStaticArray<KRVec3f> view(positions);
    for (const ThinningCase& c : cases) {
        const KRArray<int> points(c.points.begin(), c.points.end());
        const KRArray<int> kept =
            KRCellThinning::heaviestPerCell(KRStaticArray<const int>(points), view, weights, c.cellSize);
        EXPECT_EQ(KRArray<int>(c.kept.begin(), c.kept.end()), kept) << c.what;
    }
}

// A mesh far from the origin against a pitch far below its size keeps to the
// lattice's range instead of overflowing the cell numbers.
TEST(KRCellThinningTest, PointsFarBeyondTheLatticeRangeShareItsLastCell) {
    KRArray<KRVec3f> positions = {KRVec3f(3e30f, 0.0f, 0.0f), KRVec3f(2e30f, 0.0f, 0.0f)};
    const KRArray<float> weights = {1.0f, 2.0f};
    const KRArray<int> points = {0, 1};
    const KRArray<int> kept = KRCellThinning::heaviestPerCell(KRStaticArray<const int>(points),
                                                              KRStaticArray<KRVec3f>(positions), weights, 1e-6f);
    // One element of value 1: both points fall in the same end cell, where weight 2 beats 1.
    EXPECT_EQ(KRArray<int>(1, 1), kept);
}
