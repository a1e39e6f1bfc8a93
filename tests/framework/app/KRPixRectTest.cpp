/*
 * Tests the integer rectangle KRPixRect, which holds minimum and maximum corners and a separate
 * empty flag. The helpers fill and compare the fields directly, because several methods change the
 * flag and leave the coordinates, or the other way round, and the tests pin down both. They cover
 * setting, growing, intersecting and classifying overlaps, then fitting a window's position and
 * size into a screen rectangle.
 */
#include "framework/app/KRPixRect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Writes the fields without any check, so a test can make a rectangle that is flagged empty and
// still has coordinates, which the setters would not give.
KRPixRect rect(int xMin, int yMin, int xMax, int yMax, bool empty = false) {
    KRPixRect r;
    r.m_isEmpty = empty;
    r.m_xMin = xMin;
    r.m_yMin = yMin;
    r.m_xMax = xMax;
    r.m_yMax = yMax;
    return r;
}

// Compares the coordinates of empty rectangles too, since what they hold then is part of the
// tested behaviour.
void expectRect(const KRPixRect& r, bool empty, int xMin, int yMin, int xMax, int yMax) {
    EXPECT_EQ(r.m_isEmpty, empty);
    EXPECT_EQ(r.m_xMin, xMin);
    EXPECT_EQ(r.m_yMin, yMin);
    EXPECT_EQ(r.m_xMax, xMax);
    EXPECT_EQ(r.m_yMax, yMax);
}

TEST(KRPixRectTest, DefaultIsEmptyAtOrigin) { expectRect(KRPixRect(), true, 0, 0, 0, 0); }

TEST(KRPixRectTest, SetFromPositionAndSize) {
    KRPixRect r;
    r.set(KRVec2i(2, 3), KRPixSize(4, 5));
    // The maximum is position plus size: 2 + 4 = 6 and 3 + 5 = 8.
    expectRect(r, false, 2, 3, 6, 8);

    // A size of 0 or less only marks the rectangle empty.
    r.set(KRVec2i(100, 100), KRPixSize(0, 5));
    expectRect(r, true, 2, 3, 6, 8);
    r.set(KRVec2i(100, 100), KRPixSize(5, -1));
    expectRect(r, true, 2, 3, 6, 8);

    // A max beyond the int range is held at the top of the range.
    r.set(KRVec2i(INT_MAX - 1, 0), KRPixSize(10, 1));
    expectRect(r, false, INT_MAX - 1, 0, INT_MAX, 1);
}

TEST(KRPixRectTest, SetPointAndCopy) {
    KRPixRect r = rect(1, 1, 9, 9, true);
    // A single point has equal corners and is not empty; setting it clears the flag.
    r.set(4, -2);
    expectRect(r, false, 4, -2, 4, -2);

    KRPixRect copy;
    copy.set(rect(1, 2, 3, 4, true));
    expectRect(copy, true, 1, 2, 3, 4);
}

TEST(KRPixRectTest, AddGrowsWithoutLookingAtEmptyFlags) {
    KRPixRect r = rect(0, 0, 2, 2, true);
    // Takes the smaller minimum and the larger maximum on each axis: x from min(0, -1) to max(2,
    // 1), y from min(0, 1) to max(2, 5). The flag stays as it was, even though the area has grown.
    r.addNoEmptyTest(rect(-1, 1, 1, 5, true));
    expectRect(r, true, -1, 0, 2, 5);

    KRPixRect p;
    p.set(3, 3);
    p.addNoEmptyTest(1, 7);
    p.addNoEmptyTest(5, 2);
    expectRect(p, false, 1, 2, 5, 7);
}

TEST(KRPixRectTest, Intersection) {
    struct Case {
        const char* name;
        KRPixRect a, b;
        bool empty;
        int xMin, yMin, xMax, yMax;
    };
    // The result runs from the larger minimum to the smaller maximum. For the rectangles apart
    // that is 3 to 1 on both axes, and a maximum below its minimum means empty, with the crossed
    // values kept. An empty operand gives zeros instead, and a shared edge, where both are equal,
    // still counts.
    const Case cases[] = {
        {"overlap", rect(0, 0, 4, 4), rect(2, 1, 6, 3), false, 2, 1, 4, 3},
        {"shared edge is not empty", rect(0, 0, 2, 2), rect(2, 0, 4, 2), false, 2, 0, 2, 2},
        {"apart", rect(0, 0, 1, 1), rect(3, 3, 4, 4), true, 3, 3, 1, 1},
        {"first empty", rect(0, 0, 4, 4, true), rect(0, 0, 4, 4), true, 0, 0, 0, 0},
        {"second empty", rect(0, 0, 4, 4), rect(1, 1, 2, 2, true), true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.a.intersectWith(c.b), c.empty, c.xMin, c.yMin, c.xMax, c.yMax);
    }
}

TEST(KRPixRectTest, TestIntersection) {
    struct Case {
        const char* name;
        KRPixRect a, b;
        int expected;
    };
    // The expected codes are 0 for no contact, 1 for a partial overlap, 2 for a inside b and 3 for
    // b inside a. Equal rectangles give 3, not 2, and touching at one corner is already a partial
    // overlap.
    const Case cases[] = {
        {"equal", rect(0, 0, 4, 4), rect(0, 0, 4, 4), 3},
        {"a inside b", rect(1, 1, 3, 3), rect(0, 0, 4, 4), 2},
        {"b inside a", rect(0, 0, 4, 4), rect(1, 1, 3, 3), 3},
        {"b sticks out right, a out left", rect(0, 0, 4, 4), rect(2, 1, 6, 3), 1},
        {"a sticks out below, b above", rect(0, 2, 4, 6), rect(0, 0, 4, 4), 1},
        // Each sticks out of the other on both sides of one axis: no side
        // pair differs on a single axis, so it is not a partial overlap.
        {"crossing bars", rect(0, 1, 4, 2), rect(1, 0, 2, 4), 3},
        {"apart", rect(0, 0, 1, 1), rect(5, 5, 6, 6), 0},
        {"touching corners", rect(0, 0, 1, 1), rect(1, 1, 2, 2), 1},
        {"empty", rect(0, 0, 4, 4, true), rect(0, 0, 4, 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRPixRect::testIntersection(c.a, c.b), c.expected);
    }
}

// Gives false even for a rectangle that lies inside, so callers cannot use it as a containment
// test.
TEST(KRPixRectTest, ContainsIsNotAvailable) { EXPECT_FALSE(rect(0, 0, 4, 4).contains(rect(1, 1, 2, 2))); }

}  // namespace

// A window's place kept on a screen at (100, 50), 800 x 600: no larger than
// it, moved the least that puts it wholly on it.
TEST(KRPixRectTest, KeepWhollyInside) {
    const KRPixRect screen = rect(100, 50, 900, 650);
    struct Case {
        const char* what;
        KRVec2i pos;
        KRPixSize size;
        KRVec2i keptPos;
        KRPixSize keptSize;
    };
    // Past the right and bottom, the position becomes 900 - 300 = 600 and 650 - 200 = 450. A size
    // beyond the screen is first cut to 800 x 600, which leaves the corner as the only place. The
    // axes are independent: the wider window moves to x = 100 and keeps y = 300.
    const Case cases[] = {
        {"inside", KRVec2i(200, 100), KRPixSize(300, 200), KRVec2i(200, 100), KRPixSize(300, 200)},
        {"touching the far corner", KRVec2i(600, 450), KRPixSize(300, 200), KRVec2i(600, 450), KRPixSize(300, 200)},
        {"past the right and bottom", KRVec2i(850, 640), KRPixSize(300, 200), KRVec2i(600, 450), KRPixSize(300, 200)},
        {"before the left and top", KRVec2i(-400, -30), KRPixSize(300, 200), KRVec2i(100, 50), KRPixSize(300, 200)},
        {"larger than the screen", KRVec2i(150, 60), KRPixSize(1000, 700), KRVec2i(100, 50), KRPixSize(800, 600)},
        {"wider only", KRVec2i(300, 300), KRPixSize(900, 100), KRVec2i(100, 300), KRPixSize(800, 100)},
    };
    for (const Case& c : cases) {
        KRVec2i pos = c.pos;
        KRPixSize size = c.size;
        // Both arguments are changed in place, so copies are passed and the case stays intact for
        // the messages.
        screen.keepWhollyInside(pos, size);
        EXPECT_EQ(pos, c.keptPos) << c.what;
        EXPECT_EQ(size, c.keptSize) << c.what;
    }
    // A platform that knows no screen yet moves nothing.
    KRVec2i pos(-500, 9000);
    KRPixSize size(5000, 10);
    // A default rectangle is empty and stands for the unknown screen; fitting into its zero area
    // would otherwise crush the window.
    KRPixRect().keepWhollyInside(pos, size);
    EXPECT_EQ(pos, KRVec2i(-500, 9000));
    EXPECT_EQ(size, KRPixSize(5000, 10));
}
