#include "KRUVCutTestSupport.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/param/KRBorderSizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace KRCrossFieldTestSupport;
using namespace KRUVCutTestSupport;

namespace {

// The first of the two triangles of cell (x, y) of a sheet, its filled
// cells counted row by row.
long long firstTriangleOfCell(const std::vector<std::string>& rows, int x, int y) {
    long long filled = 0;
    for (int r = 0; r < y; ++r) {
        for (const char c : rows[r]) {
            filled += c == '#' ? 1 : 0;
        }
    }
    for (int c = 0; c < x; ++c) {
        filled += rows[y][c] == '#' ? 1 : 0;
    }
    return 2 * filled;
}

TEST(KRBorderSizing, AClosedSurfaceBoundsNothing) {
    const KRArray<float> longest = KRBorderSizing::longestEdges(*cube(2));
    ASSERT_EQ(longest.size(), 48);
    for (const float edge : longest) {
        EXPECT_TRUE(std::isinf(edge));
    }
}

// A sheet with one border loop: no strip between two loops.
TEST(KRBorderSizing, ALoneLoopBoundsNothing) {
    const std::vector<std::string> rows(9, std::string(9, '#'));
    for (const float edge : KRBorderSizing::longestEdges(*holedSheet(rows))) {
        EXPECT_TRUE(std::isinf(edge));
    }
}

// Two unit holes one cell apart: the strip between them is one unit wide,
// the sheet's corners lie far from any narrow place.
TEST(KRBorderSizing, AStripBetweenTwoHolesAsksItsWidthOverTheEdgesAcross) {
    const std::vector<std::string> rows = {
        "###########", "###########", "###########", "###########", "###.#.#####",
        "###########", "###########", "###########", "###########",
    };
    const KRArray<float> longest = KRBorderSizing::longestEdges(*holedSheet(rows));
    const long long strip = firstTriangleOfCell(rows, 4, 4);
    const long long corner = firstTriangleOfCell(rows, 0, 0);
    for (const long long t : {strip, strip + 1}) {
        EXPECT_FLOAT_EQ(longest[t], 1.0f / KRBorderSizing::kEdgesAcrossStrip) << t;
    }
    EXPECT_GT(longest[corner], 1.0f);
}

// The shortest loop is measured along its edges; a surface without a hole
// (closed, or one border loop) has none.
TEST(KRBorderSizing, TheShortestHoleLoopIsTheLengthOfTheShortestBorderLoop) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        float expected;
    } cases[] = {
        {"one loop", std::vector<std::string>(5, std::string(5, '#')), std::numeric_limits<float>::infinity()},
        {"a unit hole", {"#####", "#####", "##.##", "#####", "#####"}, 4.0f},
        {"a unit hole and a two-cell hole", {"#######", "#.#####", "#######", "####..#", "#######"}, 4.0f},
        {"a two-cell hole", {"#######", "#######", "####..#", "#######"}, 6.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(KRBorderSizing::shortestHoleLoop(*holedSheet(c.rows)), c.expected) << c.name;
    }
    EXPECT_TRUE(std::isinf(KRBorderSizing::shortestHoleLoop(*cube(2))));
}

}  // namespace
