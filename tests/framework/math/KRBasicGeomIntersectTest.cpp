/*
 * Checks the intersection functions of KRBasicGeom on lines, segments, planes, boxes, viewing
 * volumes and triangles, several of them in both float and double. Many return an integer code: 1
 * reports a crossing, while higher values tell misses, parallel and coincident input apart, with a
 * meaning that varies by function. Results come back through reference arguments, and whether
 * these are written on a code other than 1 also varies, so the tests preload them with markers and
 * check which ones survive. The last test feeds NaN and asks only for a code in range and for
 * false inside flags.
 */
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRBasicGeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kTol = 1e-5f;
// Preloaded into outputs before a call. In the case tables it also serves as the expected value,
// where it means that the function must not write that output.
constexpr float kUntouched = -99.0f;
// Bound expected from interLineViewingVolume when no slab limits the line, negated for the near
// end.
constexpr float kNoBound = 3.4028235e38f;

// Compares each component on its own. A tol of 0 demands equality, which the tests use to show
// that an output was left alone or set to exactly zero.
void expectNear(const KRVec3f& actual, const KRVec3f& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The double overload is chosen by the type of the first argument and has a much tighter default
// tolerance, so a result that passed through float arithmetic would usually fail it.
void expectNear(const KRVec3d& actual, const KRVec3d& expected, double tol = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

struct Seg2 {
    float a[2];
    float b[2];
};

const KRBBox3f kUnitBox({0, 0, 0}, {1, 1, 1});

}  // namespace

// Each line is a point and a direction, and each parameter counts in units of its own direction.
// The second line runs from (1, -1) along (0, 2), so it reaches (1, 0) at t2 = 0.5 although the
// distance is 1.
TEST(KRBasicGeomIntersectTest, Inter2dLineLine) {
    const float p1[2] = {0, 0};
    const float d1[2] = {1, 0};
    const float p2[2] = {1, -1};
    const float d2[2] = {0, 2};
    float pt[2] = {kUntouched, kUntouched};
    float t1 = kUntouched;
    float t2 = kUntouched;
    EXPECT_EQ(KRBasicGeom::inter2dLineLine(pt, t1, t2, p1, d1, p2, d2), 1);
    EXPECT_NEAR(pt[0], 1, kTol);
    EXPECT_NEAR(pt[1], 0, kTol);
    EXPECT_NEAR(t1, 1, kTol);
    EXPECT_NEAR(t2, 0.5f, kTol);

    // Opposite sense and a different length still count as parallel. The code is then 3 and the
    // outputs keep their markers.
    const float parallel[2] = {-3, 0};
    float pt2[2] = {kUntouched, kUntouched};
    float s1 = kUntouched;
    float s2 = kUntouched;
    EXPECT_EQ(KRBasicGeom::inter2dLineLine(pt2, s1, s2, p1, d1, p2, parallel), 3);
    EXPECT_EQ(pt2[0], kUntouched);
    EXPECT_EQ(s1, kUntouched);
    EXPECT_EQ(s2, kUntouched);
}

// This overload has no outputs and answers 1 or 2 only. Parallel segments on different lines give
// 2, and collinear ones are decided by whether their ranges share at least a point.
TEST(KRBasicGeomIntersectTest, Inter2dSegmentSegmentTestDecidesCollinearCasesByOverlap) {
    struct Case {
        Seg2 s1, s2;
        int code;
    };
    // The vertical cases need the comparison to run along y: (0, 0)-(0, 1) and (0, 2)-(0, 3) have
    // the same x range, so a test on x alone would report an overlap. A segment without length
    // acts as a point and gives 1 only when it lies on the other segment.
    const Case cases[] = {
        {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, 1},   // crossing
        {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, 2},   // parallel apart
        {{{0, 0}, {2, 0}}, {{1, 0}, {1, 3}}, 1},   // T: an end on the other
        {{{0, 0}, {2, 0}}, {{3, -1}, {3, 1}}, 2},  // the other crosses the line beyond b
        {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, 2},   // collinear, disjoint
        {{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, 1},   // collinear, overlapping
        {{{0, 0}, {1, 0}}, {{1, 0}, {3, 0}}, 1},   // collinear, touching
        {{{0, 0}, {0, 1}}, {{0, 2}, {0, 3}}, 2},   // vertical collinear, disjoint
        {{{0, 0}, {0, 4}}, {{0, 3}, {0, 1}}, 1},   // vertical, contained
        {{{1, 1}, {3, 3}}, {{4, 4}, {5, 5}}, 2},   // diagonal collinear, disjoint
        {{{1, 0}, {1, 0}}, {{0, 0}, {2, 0}}, 1},   // point segment on the other
        {{{5, 0}, {5, 0}}, {{0, 0}, {2, 0}}, 2},   // point segment on the line, beyond
        {{{1, 1}, {1, 1}}, {{0, 0}, {2, 0}}, 2},   // point segment off the line
        {{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}, 1},   // equal points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s1.a[0] << "," << c.s1.a[1] << " " << c.s2.a[0] << "," << c.s2.a[1]);
        EXPECT_EQ(KRBasicGeom::inter2dSegmentSegment(c.s1.a, c.s1.b, c.s2.a, c.s2.b), c.code);
        // Neither the order of the segments nor the direction of each may change the answer, so
        // every case is repeated with both exchanged in turn.
        EXPECT_EQ(KRBasicGeom::inter2dSegmentSegment(c.s2.a, c.s2.b, c.s1.a, c.s1.b), c.code);
        EXPECT_EQ(KRBasicGeom::inter2dSegmentSegment(c.s1.b, c.s1.a, c.s2.b, c.s2.a), c.code);
    }
}

// With outputs, the crossing of the two carrying lines is written for code 2 as well as for code
// 1. The fractions show which segment was missed: in the second case t1 = 1.5 lies beyond the
// first segment, in the fourth 1 + 4t = 0 gives t2 = -0.25, before the second one starts.
TEST(KRBasicGeomIntersectTest, Inter2dSegmentSegmentGivesFractions) {
    struct Case {
        Seg2 s1, s2;
        int code;
        float x, y, t1, t2;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 0}}, {{1, -1}, {1, 1}}, 1, 1, 0, 0.5f, 0.5f},
        {{{0, 0}, {2, 0}}, {{3, -1}, {3, 1}}, 2, 3, 0, 1.5f, 0.5f},
        {{{0, 0}, {4, 4}}, {{0, 3}, {3, 0}}, 1, 1.5f, 1.5f, 0.375f, 0.5f},
        {{{0, 0}, {2, 0}}, {{1, 1}, {1, 5}}, 2, 1, 0, 0.5f, -0.25f},
        {{{0, 0}, {2, 0}}, {{1, 0}, {1, 2}}, 1, 1, 0, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t1);
        float pt[2] = {kUntouched, kUntouched};
        float t1 = kUntouched;
        float t2 = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentSegment(pt, t1, t2, c.s1.a, c.s1.b, c.s2.a, c.s2.b), c.code);
        EXPECT_NEAR(pt[0], c.x, kTol);
        EXPECT_NEAR(pt[1], c.y, kTol);
        EXPECT_NEAR(t1, c.t1, kTol);
        EXPECT_NEAR(t2, c.t2, kTol);
    }

    // A segment without length has no direction and is reported as parallel here, whereas the
    // overload without outputs decides such cases as 1 or 2. Code 3 writes nothing.
    const Seg2 parallelCases[][2] = {
        {{{0, 0}, {2, 0}}, {{0, 1}, {5, 1}}},
        {{{0, 0}, {2, 0}}, {{1, -1}, {1, -1}}},  // no length
        {{{0, 0}, {0, 0}}, {{1, -1}, {1, 1}}},
    };
    for (const auto& c : parallelCases) {
        float pt[2] = {kUntouched, kUntouched};
        float t1 = kUntouched;
        float t2 = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentSegment(pt, t1, t2, c[0].a, c[0].b, c[1].a, c[1].b), 3);
        EXPECT_EQ(pt[0], kUntouched);
        EXPECT_EQ(t1, kUntouched);
        EXPECT_EQ(t2, kUntouched);
    }
}

TEST(KRBasicGeomIntersectTest, SegmentAndAxisLines) {
    struct Case {
        Seg2 s;
        float line;
        int code;
        // Coordinate along the line at which the segment meets it. On the segment from (0, 0) to
        // (2, 4), x = 1 gives 2.
        float crossing;  // kUntouched when not written
    };
    // Written for vertical lines x = line; the horizontal form is checked on
    // the same cases with x and y exchanged.
    const Case cases[] = {
        {{{0, 0}, {0, 5}}, 0, 4, kUntouched},
        {{{0, 0}, {0, 5}}, 1, 2, kUntouched},
        {{{0, 0}, {2, 4}}, 1, 1, 2},
        {{{2, 4}, {0, 0}}, 1, 1, 2},
        {{{0, 0}, {2, 4}}, 2, 1, 4},
        {{{0, 0}, {2, 4}}, 3, 2, kUntouched},
        {{{0, 0}, {2, 4}}, -0.5f, 2, kUntouched},
    };
    // Code 4 means that the segment lies on the line, 1 that it spans or touches it, and 2 that
    // both ends are on one side. An end exactly on the line, such as x = 2, counts as a crossing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s.a[0] << "," << c.s.a[1] << " at " << c.line);
        float y = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentVerticalLine(c.s.a, c.s.b, c.line, y), c.code);
        // Also proves that nothing was written for codes 2 and 4, because the expected value is
        // then the marker itself.
        EXPECT_NEAR(y, c.crossing, kTol);

        // Exchanging x and y turns the vertical case into the horizontal one, so both functions
        // must give the same code and crossing.
        const float a[2] = {c.s.a[1], c.s.a[0]};
        const float b[2] = {c.s.b[1], c.s.b[0]};
        float x = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentHorizontalLine(a, b, c.line, x), c.code);
        EXPECT_NEAR(x, c.crossing, kTol);
    }
}

TEST(KRBasicGeomIntersectTest, SegmentAndAxisSegmentsWriteTheCrossingOutsideTheRange) {
    const float a[2] = {0, 0};
    const float b[2] = {2, 4};
    struct Case {
        float lo, hi;
        int code;
    };
    // The segment meets x = 1 at y = 2. The range includes its ends, so [2, 2] still gives 1,
    // while [2.5, 3] and [-1, 1.5] give 2.
    const Case cases[] = {{0, 3, 1}, {2, 2, 1}, {2.5f, 3, 2}, {-1, 1.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        float y = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentVerticalSegment(a, b, 1, c.lo, c.hi, y), c.code);
        // The crossing is written even when it falls outside the range and the code is 2.
        EXPECT_NEAR(y, 2, kTol);
        const float ah[2] = {0, 0};
        const float bh[2] = {4, 2};
        float x = kUntouched;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentHorizontalSegment(ah, bh, 1, c.lo, c.hi, x), c.code);
        EXPECT_NEAR(x, 2, kTol);
    }
    // On the line: 4 whatever the range; not spanning: 2, nothing written.
    const float va[2] = {1, 10};
    const float vb[2] = {1, 20};
    float y = kUntouched;
    // The segment covers y from 10 to 20 and the range is [0, 1], yet the code is 4: lying on the
    // line is decided before the range is looked at.
    EXPECT_EQ(KRBasicGeom::inter2dSegmentVerticalSegment(va, vb, 1, 0, 1, y), 4);
    // This 2 comes without a written crossing, as x = 5 is beyond the segment. Code 2 alone
    // therefore does not tell a caller whether y holds a value.
    EXPECT_EQ(KRBasicGeom::inter2dSegmentVerticalSegment(a, b, 5, 0, 10, y), 2);
    EXPECT_EQ(y, kUntouched);
}

// Code 1 means that the segment meets the border of the rectangle. Code 2 covers both a segment
// strictly inside and one that misses, and only the two flags tell these apart.
TEST(KRBasicGeomIntersectTest, SegmentAndBoxRectangle) {
    const KRBBox3f box({0, 0, 5}, {2, 1, 6});  // z ignored
    struct Case {
        Seg2 s;
        int code;
        bool aInside, bInside;
    };
    // The one passing by a corner has slope 4/3 and is at y = 1.83 when it reaches x = 0, above
    // the top at 1. Corner to corner gives true flags because points on the border count as
    // inside.
    const Case cases[] = {
        {{{0.5f, 0.5f}, {1.5f, 0.5f}}, 2, true, true},  // strictly inside
        {{{0.5f, 0.5f}, {3, 0.5f}}, 1, true, false},    // leaves the box
        {{{-1, 0.5f}, {0.5f, 0.5f}}, 1, false, true},   // enters it
        {{{-1, 0.5f}, {3, 0.5f}}, 1, false, false},     // crosses through
        {{{1, -1}, {1, 2}}, 1, false, false},           // crosses vertically
        {{{-1, 2}, {3, 2}}, 2, false, false},           // both above
        {{{-1, 0.5f}, {0.5f, 2.5f}}, 2, false, false},  // passes by a corner
        {{{0, -1}, {0, 2}}, 1, false, false},           // along the left edge
        {{{0, 0}, {2, 1}}, 1, true, true},              // corner to corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s.a[0] << "," << c.s.a[1] << " " << c.s.b[0] << "," << c.s.b[1]);
        // Starting from the opposite of the expected flags shows that both are written in every
        // case, misses included.
        bool aInside = !c.aInside;
        bool bInside = !c.bInside;
        EXPECT_EQ(KRBasicGeom::inter2dSegmentBBox(c.s.a, c.s.b, box, aInside, bInside), c.code);
        EXPECT_EQ(aInside, c.aInside);
        EXPECT_EQ(bInside, c.bInside);
    }
}

// The float form scales both directions to unit length first, so the parameters are distances.
// With direction (2, 0, 0) t1 is 3 and not 1.5, and with (0, 3, 0) t2 is -5.
TEST(KRBasicGeomIntersectTest, FloatLineLineNormalisesAndMeasuresDistances) {
    const KRLine l1({0, 0, 0}, {2, 0, 0});
    const KRLine l2({3, 5, 2}, {0, 3, 0});
    KRVec3f pt1;
    KRVec3f pt2;
    float t1 = kUntouched;
    float t2 = kUntouched;
    EXPECT_EQ(KRBasicGeom::interLineLine(pt1, pt2, t1, t2, l1, l2), 1);
    expectNear(pt1, {3, 0, 0});
    expectNear(pt2, {3, 0, 2});
    EXPECT_NEAR(t1, 3, kTol);
    EXPECT_NEAR(t2, -5, kTol);
    KRVec3f pt;
    // For skew lines the form with a single point returns the one on the first line, at z = 0, not
    // the one on the second at z = 2 or a midpoint.
    EXPECT_EQ(KRBasicGeom::interLineLine(pt, t1, t2, l1, l2), 1);
    expectNear(pt, {3, 0, 0});

    pt1.set(7, 7, 7);
    pt2.set(7, 7, 7);
    t1 = kUntouched;
    t2 = kUntouched;
    EXPECT_EQ(KRBasicGeom::interLineLine(pt1, pt2, t1, t2, l1, KRLine({0, 1, 0}, {-5, 0, 0})), 3);
    // On parallel lines the float form sets both points to zero but leaves the parameters alone.
    // The double form checked in the next test leaves its point untouched as well.
    expectNear(pt1, {0, 0, 0}, 0);
    expectNear(pt2, {0, 0, 0}, 0);
    EXPECT_EQ(t1, kUntouched);
    EXPECT_EQ(t2, kUntouched);
}

TEST(KRBasicGeomIntersectTest, DoubleLineLineFormsAndNearestPoints) {
    const KRLine_d u1({0, 0, 0}, {1, 0, 0});
    const KRLine_d u2({3, 5, 2}, {0, 1, 0});
    KRVec3d pt1;
    KRVec3d pt2;
    double t1 = 0;
    double t2 = 0;
    EXPECT_EQ(KRBasicGeom::interLineLine(pt1, pt2, t1, t2, u1, u2), 1);
    expectNear(pt1, {3, 0, 0});
    expectNear(pt2, {3, 0, 2});
    KRVec3d pt;
    EXPECT_EQ(KRBasicGeom::interLineLine(pt, t1, t2, u1, u2), 1);
    expectNear(pt, {3, 0, 0});
    // Gives the same parameters as interLineLine but no points, for callers that need only the
    // positions along the lines.
    EXPECT_EQ(KRBasicGeom::calcLineLineNearestPoints(t1, t2, u1, u2), 1);
    EXPECT_NEAR(t1, 3, 1e-12);
    EXPECT_NEAR(t2, -5, 1e-12);
    float f1 = 0;
    float f2 = 0;
    EXPECT_EQ(
        KRBasicGeom::calcLineLineNearestPoints(f1, f2, KRLine({0, 0, 0}, {1, 0, 0}), KRLine({3, 5, 2}, {0, 1, 0})), 1);
    EXPECT_NEAR(f1, 3, kTol);
    EXPECT_NEAR(f2, -5, kTol);

    // Any-length directions: the parameters are in units of each direction.
    const KRLine_d s1({0, 0, 0}, {2, 0, 0});
    const KRLine_d s2({3, 5, 2}, {0, 4, 0});
    // The offsets of 3 and -5 are divided by the direction lengths 2 and 4, giving 1.5 and -1.25.
    // The points are the same as with unit directions.
    EXPECT_EQ(KRBasicGeom::interLineLine_UnNormalizedDir(pt1, pt2, t1, t2, s1, s2), 1);
    EXPECT_NEAR(t1, 1.5, 1e-12);
    EXPECT_NEAR(t2, -1.25, 1e-12);
    expectNear(pt1, {3, 0, 0});
    expectNear(pt2, {3, 0, 2});
    EXPECT_EQ(KRBasicGeom::calcLineLineNearestPoints_UnNormalizedDir(f1, f2, KRLine({0, 0, 0}, {2, 0, 0}),
                                                                     KRLine({3, 5, 2}, {0, 4, 0})),
              1);
    EXPECT_NEAR(f1, 1.5f, kTol);
    EXPECT_NEAR(f2, -1.25f, kTol);

    // Parallel: 3 and nothing written.
    const KRLine_d p1({0, 0, 0}, {1, 0, 0});
    const KRLine_d p2({0, 1, 0}, {-1, 0, 0});
    // Same line as p2 with a direction three times as long, so that the forms for any length also
    // meet a parallel pair of unequal lengths.
    const KRLine_d p2long({0, 1, 0}, {-3, 0, 0});
    t1 = kUntouched;
    t2 = kUntouched;
    pt1.set(7, 7, 7);
    EXPECT_EQ(KRBasicGeom::interLineLine(pt1, pt2, t1, t2, p1, p2), 3);
    EXPECT_EQ(KRBasicGeom::calcLineLineNearestPoints(t1, t2, p1, p2), 3);
    EXPECT_EQ(KRBasicGeom::interLineLine_UnNormalizedDir(pt1, pt2, t1, t2, p1, p2long), 3);
    EXPECT_EQ(KRBasicGeom::calcLineLineNearestPoints_UnNormalizedDir(t1, t2, p1, p2long), 3);
    EXPECT_EQ(t1, kUntouched);
    EXPECT_EQ(t2, kUntouched);
    expectNear(pt1, {7, 7, 7}, 0);
}

// The parameter is solved from x and y, so the second line may lie at another z and still give 1.
// The point is then taken on the first line, z included: (0, 0, 1) + 1.5 * (2, 0, 4) = (3, 0, 7).
TEST(KRBasicGeomIntersectTest, TwoCoplanarLinesUseXAndYOnly) {
    KRVec3f pt;
    float t = kUntouched;
    const KRLine xAxis({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(KRBasicGeom::interTwoCoplanarLines(pt, t, xAxis, KRLine({2, -1, 7}, {0, 1, 0})), 1);
    EXPECT_NEAR(t, 2, kTol);
    expectNear(pt, {2, 0, 0});
    EXPECT_EQ(KRBasicGeom::interTwoCoplanarLines(pt, t, KRLine({0, 0, 1}, {2, 0, 4}), KRLine({3, 1, 0}, {0, -1, 0})),
              1);
    EXPECT_NEAR(t, 1.5f, kTol);
    expectNear(pt, {3, 0, 7});

    t = kUntouched;
    // A direction along z has no x or y part, so this counts as parallel and t is not written.
    EXPECT_EQ(KRBasicGeom::interTwoCoplanarLines(pt, t, xAxis, KRLine({0, 1, 0}, {0, 0, 1})), 3);
    EXPECT_EQ(t, kUntouched);
}

// t is the distance from a along the first segment and len is that segment's length, so t above
// len or below 0 lies outside it. The code is 1 only when the nearest points fall within both
// segments; on 2 the point on the first line, t and len are still written.
TEST(KRBasicGeomIntersectTest, SegmentSegmentInBothPrecisions) {
    struct Case {
        KRVec3f a, b, c, d;
        int code;
        float t, len;
        KRVec3f pt;
    };
    // In the third case t = 6 exceeds the length 4. In the fourth t is within range, but the
    // second segment spans y from 1 to 3 and does not reach the first. In the last the second
    // segment is a single point, which gives 2 here and not the parallel code.
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1, 1, 4, {1, 0, 0}},
        // Skew but within both: the distance between them plays no part.
        {{0, 0, 0}, {4, 0, 0}, {3, -1, 2}, {3, 1, 2}, 1, 3, 4, {3, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {6, -1, 0}, {6, 1, 0}, 2, 6, 4, {6, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {1, 3, 0}, 2, 1, 4, {1, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, 2, -1, 2, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        KRVec3f pt;
        float t = kUntouched;
        float len = kUntouched;
        EXPECT_EQ(KRBasicGeom::interSegmentSegment(pt, t, len, c.a, c.b, c.c, c.d), c.code);
        EXPECT_NEAR(t, c.t, kTol);
        EXPECT_NEAR(len, c.len, kTol);
        expectNear(pt, c.pt);

        KRVec3d ptD;
        double tD = kUntouched;
        double lenD = kUntouched;
        EXPECT_EQ(KRBasicGeom::interSegmentSegment(ptD, tD, lenD, KRSegment_d(KRVec3d(c.a), KRVec3d(c.b)),
                                                   KRSegment_d(KRVec3d(c.c), KRVec3d(c.d))),
                  c.code);
        EXPECT_NEAR(tD, c.t, 1e-12);
        EXPECT_NEAR(lenD, c.len, 1e-12);
        expectNear(ptD, KRVec3d(c.pt));
    }

    // Parallel: 3, the length still written.
    KRVec3f pt(7, 7, 7);
    float t = kUntouched;
    float len = kUntouched;
    // The length does not depend on the other segment, so it is filled in even when the parallel
    // case leaves t unwritten.
    EXPECT_EQ(KRBasicGeom::interSegmentSegment(pt, t, len, {0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {5, 1, 0}), 3);
    EXPECT_NEAR(len, 3, kTol);
    EXPECT_EQ(t, kUntouched);
    KRVec3d ptD(7, 7, 7);
    double tD = kUntouched;
    double lenD = kUntouched;
    EXPECT_EQ(KRBasicGeom::interSegmentSegment(ptD, tD, lenD, KRSegment_d({0, 0, 0}, {3, 0, 0}),
                                               KRSegment_d({0, 1, 0}, {5, 1, 0})),
              3);
    EXPECT_NEAR(lenD, 3, 1e-12);
    EXPECT_EQ(tD, kUntouched);
    expectNear(ptD, {7, 7, 7}, 0);
}

TEST(KRBasicGeomIntersectTest, LinePlaneInBothPrecisions) {
    // A plane holds the points where normal · p + d is 0, so a d of -2 puts this one at z = +2.
    const KRPlane zIsTwo({0, 0, 1}, -2);
    struct Case {
        KRLine line;
        int code;
        float t;
        KRVec3f pt;
    };
    // The two lines along x differ only in height: at z = 0 the line is parallel to the plane and
    // gives 3, at z = 2 it lies in the plane and gives 5. Neither writes t or the point.
    const Case cases[] = {
        {{{0, 0, 0}, {0, 0, 1}}, 1, 2, {0, 0, 2}},
        {{{1, 1, 5}, {0, 0, -1}}, 1, 3, {1, 1, 2}},
        {{{0, 0, 0}, {1, 0, 0}}, 3, kUntouched, {kUntouched, kUntouched, kUntouched}},
        {{{0, 0, 2}, {1, 0, 0}}, 5, kUntouched, {kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        KRVec3f pt(kUntouched, kUntouched, kUntouched);
        float t = kUntouched;
        EXPECT_EQ(KRBasicGeom::interLinePlane(pt, t, c.line, zIsTwo), c.code);
        EXPECT_NEAR(t, c.t, kTol);
        expectNear(pt, c.pt);

        KRVec3d ptD(kUntouched, kUntouched, kUntouched);
        double tD = kUntouched;
        const KRLine_d lineD(KRVec3d(c.line.m_point), KRVec3d(c.line.m_dir));
        EXPECT_EQ(KRBasicGeom::interLinePlane(ptD, tD, lineD, KRPlane_d({0, 0, 1}, -2)), c.code);
        EXPECT_NEAR(tD, c.t, 1e-12);
        expectNear(ptD, KRVec3d(c.pt));
    }
}

TEST(KRBasicGeomIntersectTest, LineAxisPlanes) {
    const KRLine line({1, 2, 3}, {0.5f, 0, -2});
    float t = kUntouched;
    // The plane is x = 2, reached from x = 1 at speed 0.5, so t = 2. The XY call solves 3 - 2t =
    // -1 in the same way.
    EXPECT_EQ(KRBasicGeom::interLinePlaneYZ(t, line, 2, 1e-6f), 1);
    EXPECT_NEAR(t, 2, kTol);
    EXPECT_EQ(KRBasicGeom::interLinePlaneXY(t, line, -1, 1e-6f), 1);
    EXPECT_NEAR(t, 2, kTol);
    t = kUntouched;
    EXPECT_EQ(KRBasicGeom::interLinePlaneXZ(t, line, 5, 1e-6f), 3);
    // The line stays at y = 2, only 0.05 from the plane and within the eps of 0.1, so it counts as
    // lying in the plane.
    EXPECT_EQ(KRBasicGeom::interLinePlaneXZ(t, line, 2.05f, 0.1f), 5);
    // eps applies to the direction too: 0.5 counts as parallel with eps 1.
    EXPECT_EQ(KRBasicGeom::interLinePlaneYZ(t, line, 10, 1), 3);
    EXPECT_EQ(t, kUntouched);
}

// t is a fraction of the segment. Without tolerance the start is excluded and the end included, so
// for segments joined end to end a shared vertex on the plane is counted once.
TEST(KRBasicGeomIntersectTest, SegmentPlaneWindowAndClamping) {
    struct Case {
        KRSegment seg;
        KRPlane plane;
        float tol;
        int code;
        float t;
        KRVec3f pt;
    };
    const KRVec3f none(kUntouched, kUntouched, kUntouched);
    const KRSegment up({0, 0, 0}, {0, 0, 1});
    // The plane at z = -0.05 gives t = -0.05, which the tolerance accepts and clamps to 0, point
    // included. At z = 1.5 the value is out of reach, so the code is 2 and t stays 1.5. The normal
    // need not have unit length: 2z - 2 = 0 is met at z = 1, a quarter of the way to 4. A segment
    // without length gives 2 and writes nothing, even on the plane.
    const Case cases[] = {
        {up, {{0, 0, 1}, 0}, 0, 2, 0, {0, 0, 0}},   // starts on the plane
        {up, {{0, 0, 1}, -1}, 0, 1, 1, {0, 0, 1}},  // ends on it
        {{{0, 0, 0}, {0, 0, 4}}, {{0, 0, 2}, -2}, 0, 1, 0.25f, {0, 0, 1}},
        {up, {{0, 0, 1}, 0.05f}, 0.1f, 1, 0, {0, 0, 0}},        // just before: clamped to m_a
        {up, {{0, 0, 1}, -1.05f}, 0.1f, 1, 1, {0, 0, 1}},       // just after: clamped to m_b
        {up, {{0, 0, 1}, -1.5f}, 0.1f, 2, 1.5f, {0, 0, 1.5f}},  // beyond: unclamped
        {up, {{1, 0, 0}, -1}, 0, 3, kUntouched, none},
        {up, {{1, 0, 0}, 0}, 0, 5, kUntouched, none},
        {{{1, 1, 1}, {1, 1, 1}}, {{0, 0, 1}, -1}, 0, 2, kUntouched, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " t " << c.t);
        KRVec3f pt = none;
        float t = kUntouched;
        EXPECT_EQ(KRBasicGeom::interSegmentPlane(pt, t, c.seg, c.plane, c.tol), c.code);
        EXPECT_NEAR(t, c.t, kTol);
        expectNear(pt, c.pt);

        KRVec3d ptD(none);
        double tD = kUntouched;
        const KRSegment_d segD(KRVec3d(c.seg.m_a), KRVec3d(c.seg.m_b));
        const KRPlane_d planeD(KRVec3d(c.plane.m_normal), c.plane.m_d);
        EXPECT_EQ(KRBasicGeom::interSegmentPlane(ptD, tD, segD, planeD, c.tol), c.code);
        EXPECT_NEAR(tD, c.t, 1e-6);
        expectNear(ptD, KRVec3d(c.pt), 1e-6);
    }
}

TEST(KRBasicGeomIntersectTest, PlanePlane) {
    KRLine line;
    EXPECT_EQ(KRBasicGeom::interPlanePlane(line, KRPlane({0, 0, 1}, 0), KRPlane({1, 0, 0}, -1)), 1);
    expectNear(line.m_point, {1, 0, 0});
    expectNear(line.m_dir, {0, 1, 0});

    // A general pair: the point lies on both planes and is the line's point
    // nearest to the origin.
    const KRPlane p1({1, 2, 2}, -3);
    const KRPlane p2({0, 3, -4}, 5);
    EXPECT_EQ(KRBasicGeom::interPlanePlane(line, p1, p2), 1);
    EXPECT_NEAR(p1.value(line.m_point), 0, kTol);
    EXPECT_NEAR(p2.value(line.m_point), 0, kTol);
    EXPECT_NEAR(line.m_point.dot(line.m_dir), 0, kTol);
    // The direction is the cross product of the stored normals in argument order and is not scaled
    // to unit length.
    expectNear(line.m_dir, p1.m_normal.cross(p2.m_normal));

    const KRLine before({9, 9, 9}, {9, 9, 9});
    line = before;
    EXPECT_EQ(KRBasicGeom::interPlanePlane(line, KRPlane({0, 0, 1}, -2), KRPlane({0, 0, 1}, -2)), 4);
    // The second plane is z = -1/3 with a normal three times as long. It must be seen as parallel
    // but distinct, code 3, while the identical planes above give 4.
    EXPECT_EQ(KRBasicGeom::interPlanePlane(line, KRPlane({0, 0, 1}, -2), KRPlane({0, 0, 3}, 1)), 3);
    expectNear(line.m_point, before.m_point, 0);
}

TEST(KRBasicGeomIntersectTest, LineBoundingBox) {
    struct Case {
        KRLine line;
        float tNear, tFar;
        // Face through which the line enters: -1 for the min side of that axis, 1 for the max
        // side, 0 for an axis that did not set the entry.
        int faceX, faceY, faceZ;
        bool hit;
    };
    // The parameters count in units of the direction: from z = -2 with direction 2, the box spans
    // t = 1 to 1.5. In the miss, x is entered at about 1.67 but y is already left at -1.25, so
    // both values are reset to 0. The line touching an edge enters x and leaves y at the same
    // sqrt(2), which is no hit but keeps its parameters.
    const Case cases[] = {
        {{{-1, 0.5f, 0.5f}, {1, 0, 0}}, 1, 2, -1, 0, 0, true},
        {{{0.5f, 3, 0.5f}, {0, -1, 0}}, 2, 3, 0, 1, 0, true},
        {{{0.5f, 0.5f, -2}, {0, 0, 2}}, 1, 1.5f, 0, 0, -1, true},
        // Parallel to the x faces and beside the box: x imposes nothing.
        {{{5, -1, 0.5f}, {0, 1, 0}}, 1, 2, 0, -1, 0, true},
        {{{-1, 2, 0.5f}, {1, 0, 0}}, 1, 2, -1, 0, 0, true},
        // Misses: both parameters 0; the face is that of the entry before
        // the reset.
        {{{-1, 2, 0.5f}, {0.6f, 0.8f, 0}}, 0, 0, -1, 0, 0, false},
        // Touches one edge of the box only: an empty interval.
        {{{-1, 0, 0.5f}, {std::sqrt(0.5f), std::sqrt(0.5f), 0}}, std::sqrt(2.0f), std::sqrt(2.0f), -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.m_point.x << "," << c.line.m_point.y << "," << c.line.m_point.z);
        float tNear = kUntouched;
        float tFar = kUntouched;
        // 9 is not a face value, so a face that is not written shows up.
        int fx = 9;
        int fy = 9;
        int fz = 9;
        EXPECT_EQ(KRBasicGeom::interLineBoundingBox(tNear, tFar, fx, fy, fz, c.line, kUnitBox), c.hit);
        EXPECT_NEAR(tNear, c.tNear, kTol);
        EXPECT_NEAR(tFar, c.tFar, kTol);
        EXPECT_EQ(fx, c.faceX);
        EXPECT_EQ(fy, c.faceY);
        EXPECT_EQ(fz, c.faceZ);
        float n2 = kUntouched;
        float f2 = kUntouched;
        // The short form must agree exactly with the long one, misses included.
        KRBasicGeom::interLineBoundingBox(n2, f2, c.line, kUnitBox);
        EXPECT_EQ(n2, tNear);
        EXPECT_EQ(f2, tFar);
    }
}

TEST(KRBasicGeomIntersectTest, LineViewingVolume) {
    // The unit cube as three slabs; planes given with either orientation.
    const KRPlane x0({1, 0, 0}, 0);
    const KRPlane x1({-1, 0, 0}, 1);
    const KRPlane y0({0, 1, 0}, 0);
    const KRPlane y1({0, 1, 0}, -1);
    const KRPlane z0({0, 0, -1}, 0);
    const KRPlane z1({0, 0, 1}, -1);
    KRVec3f pNear;
    KRVec3f pFar;
    float tNear = 0;
    float tFar = 0;
    // x = -1 + t and z = -1 + t both stay within 0 and 1 for t from 1 to 2. The line is parallel
    // to the y slab, which therefore does not limit it.
    KRBasicGeom::interLineViewingVolume(pNear, pFar, tNear, tFar, KRLine({-1, 0.25f, -1}, {1, 0, 1}), x0, x1, y0, y1,
                                        z0, z1);
    EXPECT_NEAR(tNear, 1, kTol);
    EXPECT_NEAR(tFar, 2, kTol);
    expectNear(pNear, {0, 0.25f, 0});
    expectNear(pFar, {1, 0.25f, 1});

    // Parallel to the x slab and outside it: only the y slab clips.
    KRBasicGeom::interLineViewingVolume(pNear, pFar, tNear, tFar, KRLine({3, 0.5f, 0.5f}, {0, 1, 0}), x0, x1, y0, y1,
                                        z0, z1);
    EXPECT_NEAR(tNear, -0.5f, kTol);
    EXPECT_NEAR(tFar, 0.5f, kTol);

    // A line crossing no slab is unbounded.
    KRBasicGeom::interLineViewingVolume(pNear, pFar, tNear, tFar, KRLine({0.5f, 0.5f, 0.5f}, {0, 0, 0}), x0, x1, y0, y1,
                                        z0, z1);
    EXPECT_EQ(tNear, -kNoBound);
    EXPECT_EQ(tFar, kNoBound);
}

// The whole line is tested, not a ray or a segment: the second case meets the plane at t = -0.2.
// Code 1 means only that the plane is met; inside tells whether the point falls within the
// triangle.
TEST(KRBasicGeomIntersectTest, LineTriangle) {
    const KRVec3f a(0, 0, 0);
    const KRVec3f b(1, 0, 0);
    const KRVec3f c(0, 1, 0);
    struct Case {
        KRLine line;
        int code;
        bool inside;
        float u, v;
    };
    // u and v are the shares of the edges a-b and a-c. The point is inside while neither is
    // negative and u + v is at most 1, so (0.5, 0.5) on the long edge counts and (1, 1) does not.
    const Case cases[] = {
        {{{0.25f, 0.25f, 1}, {0, 0, -1}}, 1, true, 0.25f, 0.25f},
        {{{0.25f, 0.25f, 1}, {0, 0, 5}}, 1, true, 0.25f, 0.25f},
        {{{0, 0, 3}, {1, 1, -3}}, 1, false, 1, 1},
        {{{0, 0, 3}, {0.5f, 0.5f, -3}}, 1, true, 0.5f, 0.5f},
        {{{2, 0, 1}, {0, 0, 1}}, 1, false, 2, 0},
        {{{0.2f, 0.2f, 1}, {1, 0, 0}}, 2, false, kUntouched, kUntouched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.u);
        KRVec3f pt(kUntouched, kUntouched, kUntouched);
        float u = kUntouched;
        float v = kUntouched;
        bool inside = !k.inside;
        EXPECT_EQ(KRBasicGeom::interLineTriangle(pt, u, v, inside, k.line, a, b, c), k.code);
        EXPECT_EQ(inside, k.inside);
        EXPECT_NEAR(u, k.u, kTol);
        EXPECT_NEAR(v, k.v, kTol);
        if (k.code == 1) {
            // With a at the origin and the edges being the x and y unit vectors, the point equals
            // (u, v, 0).
            expectNear(pt, {k.u, k.v, 0});
        }
    }

    KRVec3f pt;
    float u = 0;
    float v = 0;
    bool inside = true;
    // The three corners are collinear, so there is no plane to meet. The code is 2 and inside is
    // still set to false.
    EXPECT_EQ(KRBasicGeom::interLineTriangle(pt, u, v, inside, KRLine({0, 0, 1}, {0, 0, -1}), a, b, {2, 0, 0}), 2);
    EXPECT_FALSE(inside);
}

TEST(KRBasicGeomIntersectTest, ProjectPointOnTrianglePlane) {
    const KRVec3f a(1, 0, 0);
    const KRVec3f b(1, 2, 0);
    const KRVec3f c(1, 0, 2);
    KRVec3f pt;
    float u = 0;
    float v = 0;
    bool inside = false;
    // The triangle lies in the plane x = 1, so the projection changes only x. The edges have
    // length 2, which makes 0.5 along each a share of 0.25.
    EXPECT_EQ(KRBasicGeom::projectPointOnTrianglePlane(pt, u, v, inside, {-4, 0.5f, 0.5f}, a, b, c), 1);
    expectNear(pt, {1, 0.5f, 0.5f});
    EXPECT_NEAR(u, 0.25f, kTol);
    EXPECT_NEAR(v, 0.25f, kTol);
    EXPECT_TRUE(inside);
    // (3, 3, 3) projects to shares of 1.5 each. That is outside, but the projection exists and the
    // code stays 1.
    EXPECT_EQ(KRBasicGeom::projectPointOnTrianglePlane(pt, u, v, inside, {3, 3, 3}, a, b, c), 1);
    EXPECT_FALSE(inside);
    EXPECT_EQ(KRBasicGeom::projectPointOnTrianglePlane(pt, u, v, inside, {3, 3, 3}, a, a, c), 2);
    EXPECT_FALSE(inside);
}

TEST(KRBasicGeomIntersectTest, NotANumberInputGivesAValidCode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KRLine nanLine({nan, 0, 0}, {0, nan, 1});
    const KRPlane plane({0, 0, 1}, 0);
    KRVec3f pt;
    float t = 0;
    float t2 = 0;
    float len = 0;
    float u = 0;
    float v = 0;
    bool inside = true;
    // With NaN it is left open which code comes back; it only has to be one from 1 to 5, so that a
    // caller switching on the code meets a known value.
    const auto valid = [](int code) { return code >= 1 && code <= 5; };
    EXPECT_TRUE(valid(KRBasicGeom::interLinePlane(pt, t, nanLine, plane)));
    EXPECT_TRUE(valid(KRBasicGeom::interSegmentPlane(pt, t, KRSegment({0, 0, 0}, {nan, 0, 1}), plane, 0)));
    EXPECT_TRUE(valid(KRBasicGeom::interLineLine(pt, t, t2, nanLine, KRLine({0, 0, 0}, {1, 0, 0}))));
    EXPECT_TRUE(valid(KRBasicGeom::interSegmentSegment(pt, t, len, {0, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {0, 1, 0})));
    EXPECT_TRUE(valid(KRBasicGeom::interLineTriangle(pt, u, v, inside, nanLine, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
    EXPECT_FALSE(inside);
    const float a[2] = {nan, 0};
    const float b[2] = {1, 1};
    const float c[2] = {0, 1};
    const float d[2] = {1, 0};
    float pt2[2] = {0, 0};
    EXPECT_TRUE(valid(KRBasicGeom::inter2dSegmentSegment(a, b, c, d)));
    EXPECT_TRUE(valid(KRBasicGeom::inter2dSegmentSegment(pt2, t, t2, a, b, c, d)));
    EXPECT_TRUE(valid(KRBasicGeom::inter2dSegmentVerticalLine(a, b, 0.5f, t)));
    bool aIn = true;
    bool bIn = true;
    EXPECT_TRUE(valid(KRBasicGeom::inter2dSegmentBBox(a, b, kUnitBox, aIn, bIn)));
    // A point with a NaN coordinate must not be reported as inside.
    EXPECT_FALSE(aIn);
    int fx = 0;
    int fy = 0;
    int fz = 0;
    // No result is checked here; the call only has to return.
    KRBasicGeom::interLineBoundingBox(t, t2, fx, fy, fz, nanLine, kUnitBox);
    KRLine line;
    EXPECT_TRUE(valid(KRBasicGeom::interPlanePlane(line, KRPlane({nan, 0, 1}, 0), plane)));
}
