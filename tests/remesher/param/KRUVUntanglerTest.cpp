#include "remesher/param/KRUVUntangler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

typedef KRIndexAndValueCell<double> Cell;

// An n x n grid of unit squares, each cut into two counter-clockwise
// triangles whose targets are their own rest shapes. Every point is fixed at
// its grid position except the listed free ones, each with its own two
// variables; the variables start at the free points' grid positions.
struct Grid {
    int n = 0;
    KRUVUntangler::Map map;
    KRArray<double> x;
    KRArray<int> freePoints;

    Grid(int size, const KRArray<int>& free) : n(size), freePoints(free) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                const int b = a + 1;
                const int c = a + n + 2;
                const int d = a + n + 1;
                addTriangle(a, b, c);
                addTriangle(a, c, d);
            }
        }
        for (int p = 0; p < (n + 1) * (n + 1); ++p) {
            const int f = indexOfFree(p);
            for (int k = 0; k < 2; ++k) {
                const double rest = k == 0 ? p % (n + 1) : p / (n + 1);
                KRArray<Cell> cells;
                if (f >= 0) {
                    cells.push_back(Cell(2 * f + k, 1.0));
                    x.push_back(rest);
                }
                map.constants.push_back(f >= 0 ? 0.0 : rest);
                map.terms.addBloc(KRStaticArray<const Cell>(cells.data(), cells.data() + cells.size()));
            }
        }
    }

    int indexOfFree(int p) const {
        for (int f = 0; f < freePoints.size(); ++f) {
            if (freePoints[f] == p) {
                return f;
            }
        }
        return -1;
    }

    void addTriangle(int a, int b, int c) {
        const int points[3] = {a, b, c};
        for (const int p : points) {
            map.triangles.push_back(p);
        }
        const auto xy = [&](int p, int k) { return double(k == 0 ? p % (n + 1) : p / (n + 1)); };
        map.targets.push_back(xy(b, 0) - xy(a, 0));
        map.targets.push_back(xy(b, 1) - xy(a, 1));
        map.targets.push_back(xy(c, 0) - xy(a, 0));
        map.targets.push_back(xy(c, 1) - xy(a, 1));
    }

    int turned() const {
        KRArray<double> dets;
        KRUVUntangler::determinants(map, x, dets);
        int count = 0;
        for (const double d : dets) {
            count += d > 0.0 ? 0 : 1;
        }
        return count;
    }
};

}  // namespace

// Inner points of a grid thrown across their neighbours, or all onto one
// point, come back to a map without a turned or flat triangle; the fixed
// border stays.
TEST(KRUVUntangler, FoldedAndCollapsedInnerPointsComeUndone) {
    struct Case {
        const char* name;
        int n;
        KRArray<int> free;
        KRArray<double> start;
    };
    const KRArray<Case> cases = {
        {"one point across its star", 2, {4}, {2.7, 1.9}},
        {"two points swapped", 4, {6, 7}, {2.0, 1.0, 1.0, 1.0}},
        {"a block collapsed onto a point",
         4,
         {6, 7, 8, 11, 12, 13, 16, 17, 18},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a row folded back", 5, {7, 8, 9, 10}, {4.5, 1.0, 3.5, 1.2, 2.5, 1.0, 1.5, 1.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(c.n, c.free);
        grid.x = c.start;
        ASSERT_GT(grid.turned(), 0);
        const KRUVUntangler::Result result = KRUVUntangler::untangle(grid.map, grid.x, KRUVUntangler::Settings());
        EXPECT_GT(result.turnedBefore, 0);
        EXPECT_EQ(0, result.turnedAfter);
        EXPECT_EQ(0, grid.turned());
        EXPECT_GT(result.minDeterminant, 0.0);
    }
}

// Two points tied as the two sides of a seam (the second is the first turned
// a quarter and moved by a whole translation) stay tied after the untangling.
TEST(KRUVUntangler, CoordinatesTiedByTermsStayTied) {
    Grid grid(2, {4});
    // A second copy of the centre point's coordinates as (-y + 5, x + 3),
    // used by no triangle: the map's terms alone carry the tie.
    const Cell minusY(1, -1.0);
    const Cell plusX(0, 1.0);
    grid.map.constants.push_back(5.0);
    grid.map.terms.addBloc(KRStaticArray<const Cell>(&minusY, &minusY + 1));
    grid.map.constants.push_back(3.0);
    grid.map.terms.addBloc(KRStaticArray<const Cell>(&plusX, &plusX + 1));
    grid.x = {0.2, 1.8};
    const KRUVUntangler::Result result = KRUVUntangler::untangle(grid.map, grid.x, KRUVUntangler::Settings());
    EXPECT_EQ(0, result.turnedAfter);
    EXPECT_NEAR(1.0, grid.x[0], 0.2);
    EXPECT_NEAR(1.0, grid.x[1], 0.2);
}

// A point whose fixed star has no place inside it (its ring is a bow tie)
// cannot be untangled: the map never ends with more turned triangles than
// it started with, and an unusable map is left as it is.
TEST(KRUVUntangler, AMapThatCannotBeUntangledIsNeverMadeWorse) {
    Grid grid(2, {4});
    // Move two fixed corners across: the star of the centre turns over
    // wherever the centre goes.
    grid.map.constants[2 * 0] = 2.0;
    grid.map.constants[2 * 2] = 0.0;
    grid.x = {1.0, 1.0};
    const int before = grid.turned();
    ASSERT_GT(before, 0);
    const KRUVUntangler::Result result = KRUVUntangler::untangle(grid.map, grid.x, KRUVUntangler::Settings());
    EXPECT_EQ(before, result.turnedBefore);
    EXPECT_LE(result.turnedAfter, before);
    EXPECT_EQ(result.turnedAfter, grid.turned());

    Grid flat(2, {4});
    flat.map.targets[0] = 0.0;
    flat.map.targets[1] = 0.0;
    flat.x = {2.7, 1.9};
    const KRArray<double> start = flat.x;
    const KRUVUntangler::Result unusable = KRUVUntangler::untangle(flat.map, flat.x, KRUVUntangler::Settings());
    EXPECT_EQ(unusable.turnedBefore, unusable.turnedAfter);
    EXPECT_EQ(start, flat.x);
}
