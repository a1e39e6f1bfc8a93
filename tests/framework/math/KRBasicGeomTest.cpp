/*
 * Checks the geometry helpers of KRBasicGeom, and a few free functions beside it, against
 * hand-worked answers. Most tests walk a table of small cases and send each row through several
 * overloads of one operation, so that the forms which return a distance, a parameter or a closest
 * point cannot drift apart. Outputs come back through reference arguments, so many are preset to a
 * value that no row expects, and a helper that forgets to write one fails. The tables also pin
 * down degenerate input: point segments, parallel lines, empty arrays, zero normals and collinear
 * triangles. The tests share nothing but the tolerance and the small helpers at the top, so they
 * can run in any order.
 */
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRMatrix4f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Absolute, not relative, so it suits the small coordinates used here; tests on tiny or squared
// values pass their own tolerance.
constexpr float kTol = 1e-5f;
constexpr float kPi = 3.14159265f;

// Compares each component on its own, so a failure names the axis. A tolerance of 0 demands exact
// equality.
void expectNear(const KRVec3f& actual, const KRVec3f& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectNear(const KRVec2f& actual, const KRVec2f& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

// Widening float to double is exact, so the double overloads receive the same inputs as the float
// ones.
KRVec3d toD(const KRVec3f& v) { return KRVec3d(v); }

}  // namespace

// The directions have unit length, so t is the signed distance along the line from its point. For
// p (3,0,4) and the line through (1,0,0) along z, t is 4, the foot is (1,0,4) and the distance is
// 2.
TEST(KRBasicGeomTest, PointLineFormsAgree) {
    struct Case {
        KRVec3f p;
        KRLine line;
        float dist;
        float t;
        KRVec3f foot;
    };
    const Case cases[] = {
        {{1, 1, 0}, {{0, 0, 0}, {1, 0, 0}}, 1, 1, {1, 0, 0}},
        {{3, 0, 4}, {{1, 0, 0}, {0, 0, 1}}, 2, 4, {1, 0, 4}},
        {{-2, 5, 0}, {{0, 1, 0}, {0, -1, 0}}, 2, -4, {0, 5, 0}},
        {{7, 7, 7}, {{7, 7, 7}, {0, 1, 0}}, 0, 0, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        KRVec3f foot;
        // No row expects 99, so an overload that leaves t unwritten is caught.
        float t = 99;
        EXPECT_NEAR(KRBasicGeom::distPointLine(c.p, c.line, t, foot), c.dist, kTol);
        EXPECT_NEAR(t, c.t, kTol);
        expectNear(foot, c.foot);

        KRVec3f foot2;
        EXPECT_NEAR(KRBasicGeom::distPointLine(c.p, c.line, foot2), c.dist, kTol);
        expectNear(foot2, c.foot);
        float t2 = 99;
        EXPECT_NEAR(KRBasicGeom::distPointLine(c.p, c.line, t2), c.dist, kTol);
        EXPECT_NEAR(t2, c.t, kTol);
        EXPECT_NEAR(KRBasicGeom::sqrDistPointLine(c.p, c.line, foot2), c.dist * c.dist, kTol);
        EXPECT_NEAR(KRBasicGeom::sqrDistPointLine(c.p, c.line, t2), c.dist * c.dist, kTol);

        double td = 99;
        const KRLine_d lineD(toD(c.line.m_point), toD(c.line.m_dir));
        // The tight bound works because the expected distances and parameters in this table are
        // whole numbers, which float holds exactly.
        EXPECT_NEAR(KRBasicGeom::distPointLine(toD(c.p), lineD, td), c.dist, 1e-12);
        EXPECT_NEAR(td, c.t, 1e-12);
    }
}

// On a segment t is clamped to 0..1. For (-1,1,0) against (0,0,0)-(2,0,0) the raw fraction is
// -0.5, so t becomes 0 and the distance is sqrt(2) to the first end. A segment whose ends coincide
// has no direction, and must give t = 0 and its one point rather than divide by zero.
TEST(KRBasicGeomTest, PointSegmentFormsAgreeOnEndsInteriorAndPointSegments) {
    struct Case {
        KRVec3f p;
        KRSegment seg;
        float dist;
        float t;
        KRVec3f nearest;
    };
    const Case cases[] = {
        {{-1, 1, 0}, {{0, 0, 0}, {2, 0, 0}}, std::sqrt(2.0f), 0, {0, 0, 0}},
        {{3, 0, 0}, {{0, 0, 0}, {2, 0, 0}}, 1, 1, {2, 0, 0}},
        {{1, 1, 0}, {{0, 0, 0}, {2, 0, 0}}, 1, 0.5f, {1, 0, 0}},
        // A long segment: t is a fraction of its length, not a distance.
        {{1, 2, 0}, {{0, 0, 0}, {4, 0, 0}}, 2, 0.25f, {1, 0, 0}},
        {{0, 3, 4}, {{0, 0, 1}, {0, 0, 1}}, std::sqrt(18.0f), 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        KRVec3f nearest;
        float t = 99;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg, t, nearest), c.dist, kTol);
        EXPECT_NEAR(t, c.t, kTol);
        expectNear(nearest, c.nearest);

        KRVec3f nearest2;
        float t2 = 99;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg.m_a, c.seg.m_b, t2, nearest2), c.dist, kTol);
        EXPECT_NEAR(t2, c.t, kTol);
        expectNear(nearest2, c.nearest);
        float t3 = 99;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg, t3), c.dist, kTol);
        EXPECT_NEAR(t3, c.t, kTol);

        KRVec3f nearest3;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg, nearest3), c.dist, kTol);
        expectNear(nearest3, c.nearest);
        KRVec3f nearest4;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg.m_a, c.seg.m_b, nearest4), c.dist, kTol);
        expectNear(nearest4, c.nearest);
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.seg), c.dist, kTol);
        KRVec3f nearest5;
        // Squared distances reach 18 here, where rounding of the float root and its square is
        // larger, hence the looser bound.
        EXPECT_NEAR(KRBasicGeom::sqrDistPointSegment(c.p, c.seg, nearest5), c.dist * c.dist, 1e-4f);
        expectNear(nearest5, c.nearest);

        const KRSegment_d segD(toD(c.seg.m_a), toD(c.seg.m_b));
        // The expected value may be a float square root such as sqrt(18), off by about 1e-7, so
        // the 1e-12 bound of the line test would fail here.
        EXPECT_NEAR(KRBasicGeom::distPointSegment(toD(c.p), segD), c.dist, 1e-6);
    }
}

// The same clamping in the plane: (6,0) against (0,0)-(4,0) has raw fraction 1.5, which becomes 1,
// leaving a distance of 2 to the far end.
TEST(KRBasicGeomTest, PointSegment2DClampsAndHandlesPointSegments) {
    struct Case {
        KRVec2f p, a, b;
        float dist;
        float t;
        KRVec2f nearest;
    };
    const Case cases[] = {
        {{1, 1}, {0, 0}, {4, 0}, 1, 0.25f, {1, 0}},
        {{-3, 4}, {0, 0}, {4, 0}, 5, 0, {0, 0}},
        {{6, 0}, {0, 0}, {4, 0}, 2, 1, {4, 0}},
        {{2, 3}, {1, 1}, {1, 1}, std::sqrt(5.0f), 0, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        KRVec2f nearest;
        EXPECT_NEAR(KRBasicGeom::distPointSegment(c.p, c.a, c.b, nearest), c.dist, kTol);
        expectNear(nearest, c.nearest);
        EXPECT_NEAR(KRBasicGeom::sqrDistPointSegment(c.p, c.a, c.b, nearest), c.dist * c.dist, kTol);
        expectNear(nearest, c.nearest);

        const float a[2] = {c.a.x, c.a.y};
        const float b[2] = {c.b.x, c.b.y};
        const float p[2] = {c.p.x, c.p.y};
        float t = 99;
        KRVec2f nearest2;
        // This form takes its outputs first and the tested point last. All three inputs are plain
        // float arrays, so swapping them would still compile.
        EXPECT_NEAR(KRBasicGeom::sqrDistPointSegment2D(t, nearest2, a, b, p), c.dist * c.dist, kTol);
        EXPECT_NEAR(t, c.t, kTol);
        expectNear(nearest2, c.nearest);
    }
}

// The plane is normal·p + d = 0 with a normal that need not be unit length. At z = 5 the raw value
// is 2*5 - 2 = 8, and dividing by the length 2 gives 4. At z = -1 the raw value is -4 yet the
// answer is 2, so the distance is unsigned.
TEST(KRBasicGeomTest, DistPointPlaneDividesByTheNormalLength) {
    const KRPlane zIsOne({0, 0, 2}, -2);
    EXPECT_NEAR(KRBasicGeom::distPointPlane({0, 0, 5}, zIsOne), 4, kTol);
    EXPECT_NEAR(KRBasicGeom::distPointPlane({3, -1, -1}, zIsOne), 2, kTol);
    EXPECT_NEAR(KRBasicGeom::distPointPlane({3, -1, 1}, zIsOne), 0, kTol);
}

// For skew lines t1 and t2 locate the closest points: the x axis and the y-directed line through
// (3,5,2) meet closest at (3,0,0) and (3,0,2), so t1 = 3, t2 = -5. Parallel lines have no unique
// pair, so t2 is fixed at 0 and t1 is the projection of the second line's point. Opposite
// directions count as parallel too.
TEST(KRBasicGeomTest, DistLineLineSkewAndParallel) {
    struct Case {
        KRLine l1, l2;
        float dist, t1, t2;
        bool parallel;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}, 1, 0, 0, false},
        {{{0, 0, 0}, {1, 0, 0}}, {{3, 5, 2}, {0, 1, 0}}, 2, 3, -5, false},
        {{{0, 0, 0}, {1, 0, 0}}, {{4, 1, 0}, {1, 0, 0}}, 1, 4, 0, true},
        {{{0, 0, 0}, {0, 0, 1}}, {{0, 3, -2}, {0, 0, -1}}, 3, -2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        float t1 = 99;
        float t2 = 99;
        // Starting from the wrong answer makes the check below fail if the flag is never written.
        bool parallel = !c.parallel;
        EXPECT_NEAR(KRBasicGeom::distLineLine(c.l1, c.l2, t1, t2, parallel), c.dist, kTol);
        EXPECT_NEAR(t1, c.t1, kTol);
        EXPECT_NEAR(t2, c.t2, kTol);
        EXPECT_EQ(parallel, c.parallel);
        EXPECT_NEAR(KRBasicGeom::distLineLine(c.l1, c.l2), c.dist, kTol);
        EXPECT_NEAR(KRBasicGeom::distLineLine(c.l1, c.l2, t1, t2), c.dist, kTol);
        if (!c.parallel) {
            // The parameters name the closest points.
            EXPECT_NEAR(c.l1.pointAt(t1).distance(c.l2.pointAt(t2)), c.dist, kTol);
        }
    }
}

// The line is unbounded and only the segment parameter is clamped. For (5,1,3)-(5,3,3) the
// unclamped closest point is at tSeg = -0.5; clamping to 0 picks (5,1,3), at sqrt(1 + 9) from the
// axis. A parallel segment reports its first end, tSeg = 0, and a point segment raises the
// parallel flag as well.
TEST(KRBasicGeomTest, DistLineSegmentClampsToTheNearerEnd) {
    const KRLine xAxis({0, 0, 0}, {1, 0, 0});
    struct Case {
        KRSegment seg;
        float dist, tLine, tSeg;
        bool parallel;
    };
    const Case cases[] = {
        {{{5, -1, 3}, {5, 1, 3}}, 3, 5, 0.5f, false},
        {{{5, 1, 3}, {5, 3, 3}}, std::sqrt(10.0f), 5, 0, false},
        {{{5, -3, 3}, {5, -1, 3}}, std::sqrt(10.0f), 5, 1, false},
        {{{1, 0, 2}, {4, 0, 2}}, 2, 1, 0, true},
        // A point segment is measured from its one point.
        {{{2, 0, 5}, {2, 0, 5}}, 5, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        float tLine = 99;
        float tSeg = 99;
        bool parallel = !c.parallel;
        EXPECT_NEAR(KRBasicGeom::distLineSegment(xAxis, c.seg, tLine, tSeg, parallel), c.dist, kTol);
        EXPECT_NEAR(tLine, c.tLine, kTol);
        EXPECT_NEAR(tSeg, c.tSeg, kTol);
        EXPECT_EQ(parallel, c.parallel);
        EXPECT_NEAR(KRBasicGeom::distLineSegment(xAxis, c.seg, tLine, tSeg), c.dist, kTol);
    }
}

TEST(KRBasicGeomTest, DistPointPointSetTakesTheFirstNearest) {
    int index = 42;
    // An empty set returns 0 and leaves index alone, so a caller cannot tell it from an exact hit
    // by the distance; the set must be checked for emptiness first.
    EXPECT_EQ(KRBasicGeom::distPointPointSet({1, 2, 3}, KRArray<KRVec3f>(), index), 0);
    EXPECT_EQ(index, 42);

    // Points 1 and 2 are both 2 away from the origin. The expected index 1 means that a later tie
    // does not replace the earlier hit.
    const KRArray<KRVec3f> points = {{5, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 3}};
    EXPECT_NEAR(KRBasicGeom::distPointPointSet({0, 0, 0}, points, index), 2, kTol);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(KRBasicGeom::distPointPointSet({5, 1, 0}, points, index), 1, kTol);
    EXPECT_EQ(index, 0);
}

// The return code tells whether out was written: 1 means projected, 3 means the direction runs
// parallel to a plane that the point is off, and 5 means it runs parallel with the point already
// on the plane. For 3 and 5 out keeps its old value, so callers must look at the code first.
TEST(KRBasicGeomTest, PlaneProjections) {
    const KRVec3f untouched(-9, -9, -9);
    struct Case {
        KRVec3f p;
        KRPlane plane;
        KRVec3f dir;
        int code;
        KRVec3f out;
    };
    // The direction's length and sign do not matter. For (1,1,4), plane 3z - 3 = 0 and direction
    // (0,0,7), the step is -(12 - 3) / 21 = -3/7, which moves z by -3 to 1. A zero direction is
    // treated as parallel.
    const Case cases[] = {
        {{0, 0, 2}, {{0, 0, 1}, 0}, {1, 0, -1}, 1, {2, 0, 0}}, {{1, 1, 4}, {{0, 0, 3}, -3}, {0, 0, 7}, 1, {1, 1, 1}},
        {{0, 0, 2}, {{0, 0, 1}, 0}, {1, 0, 0}, 3, untouched},  {{5, 0, 0}, {{0, 0, 1}, 0}, {1, 0, 0}, 5, untouched},
        {{5, 0, 0}, {{0, 0, 1}, 0}, {0, 0, 0}, 5, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        KRVec3f out = untouched;
        EXPECT_EQ(KRBasicGeom::projection(out, c.p, c.plane, c.dir), c.code);
        expectNear(out, c.out);
    }

    struct OrthoCase {
        KRVec3f p;
        KRPlane plane;
        int code;
        KRVec3f out;
    };
    // Here the normal serves as the direction. With a zero normal the raw value is just d, so d =
    // 0 gives code 5 and d = 1 gives code 3.
    const OrthoCase orthoCases[] = {
        {{0, 0, 5}, {{0, 0, 2}, -2}, 1, {0, 0, 1}},
        {{3, 3, 0}, {{-1, -1, 0}, 0}, 1, {0, 0, 0}},
        {{1, 2, 3}, {{0, 0, 0}, 0}, 5, untouched},
        {{1, 2, 3}, {{0, 0, 0}, 1}, 3, untouched},
    };
    for (const OrthoCase& c : orthoCases) {
        SCOPED_TRACE(c.code);
        KRVec3f out = untouched;
        EXPECT_EQ(KRBasicGeom::projectionOrtho(out, c.p, c.plane), c.code);
        expectNear(out, c.out);
    }

    KRVec3f foot;
    float t = 0;
    // The line overload also returns t: with a unit direction along y from y = 1, the point at y =
    // 5 gives 4.
    EXPECT_EQ(KRBasicGeom::projectionOrtho(foot, t, {2, 5, 1}, KRLine({0, 1, 1}, {0, 1, 0})), 1);
    EXPECT_NEAR(t, 4, kTol);
    expectNear(foot, {0, 5, 1});
}

// With the identity matrix and a limit of 0, a point with z above the limit has x and y negated
// while z is kept: (1,2,3) becomes (-1,-2,3). The comparison is strict, so z = 0 is not flipped.
TEST(KRBasicGeomTest, CameraProjectionFlipsPointsBeyondTheLimit) {
    struct Case {
        KRVec3f p;
        KRVec3f out;
    };
    const Case cases[] = {
        {{1, 2, 3}, {-1, -2, 3}},
        {{1, 2, -3}, {1, 2, -3}},
        {{1, 2, 0}, {1, 2, 0}},
    };
    const KRMatrix4f identity;
    for (const Case& c : cases) {
        KRVec3f out;
        KRBasicGeom::cameraProjPoint(out, c.p, identity, 0.0f);
        expectNear(out, c.out);
        KRVec2f out2;
        KRBasicGeom::cameraProjPoint(out2, c.p, identity, 0.0f);
        expectNear(out2, {c.out.x, c.out.y});
    }

    // The product is projective: the result is divided by w.
    KRMatrix4f halve;
    // The last element alone scales w, so w = 2 and (2,4,-6) becomes (1,2,-3). The negative z
    // keeps the flip out of this check.
    halve.m[15] = 2.0f;
    KRVec3f out;
    KRBasicGeom::cameraProjPoint(out, {2, 4, -6}, halve, 0.0f);
    expectNear(out, {1, 2, -3});
}

TEST(KRBasicGeomTest, TransformPointsDividesByWOnlyForNonAffineTypes) {
    KRMatrix4f m;
    m.m[12] = 1.0f;  // translation x
    m.m[15] = 2.0f;
    // The stored type, not the elements, selects the path, so code that edits m directly must set
    // the type to match. Type 4 ignores the 2 in the last element: (1,2,3) just moves by 1 in x to
    // (2,2,3).
    m.setMatrixType(4);
    KRArray<KRVec3f> points = {{1, 2, 3}, {0, 0, 0}};
    KRBasicGeom::transformPoints(points, m);
    expectNear(points[0], {2, 2, 3});
    expectNear(points[1], {1, 0, 0});

    m.setMatrixType(6);
    // Points are transformed in place, so they need resetting before the second run. Type 6
    // divides by w: (2,2,3) / 2 = (1,1,1.5).
    points = {{1, 2, 3}, {0, 0, 0}};
    KRBasicGeom::transformPoints(points, m);
    expectNear(points[0], {1, 1, 1.5f});
    expectNear(points[1], {0.5f, 0, 0});
}

TEST(KRBasicGeomTest, Centres) {
    const KRArray<KRVec3f> points = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 6}};
    expectNear(KRBasicGeom::getBaryCenter(points), {1, 0.5f, 1.5f});
    expectNear(KRBasicGeom::getBBoxCenter(points), {2, 1, 3});

    // A repeated index weighs twice in the barycentre, x = (4 + 0 + 4) / 3, but cannot widen the
    // bounding box, whose centre stays at the middle of points 1 and 2.
    const KRArray<int> indices = {1, 2, 1};
    expectNear(KRBasicGeom::getBaryCenter(indices, points), {8.0f / 3, 2.0f / 3, 0});
    expectNear(KRBasicGeom::getBBoxCenter(indices, points), {2, 1, 0});

    // Indices outside the array are skipped rather than read.
    const KRArray<int> withBad = {-1, 3, 4, 1000};
    // Only index 3 is valid, and the result equals that point, so the divisor is the count of
    // indices used (1), not the list's length (4).
    expectNear(KRBasicGeom::getBaryCenter(withBad, points), {0, 0, 6});
    expectNear(KRBasicGeom::getBBoxCenter(withBad, points), {0, 0, 6});

    const KRArray<KRVec3f> none;
    // With no points the box centre is a fixed, ordinary-looking (-0.5,0,0), while the barycentre
    // turns into NaN. Neither signals an error, so callers must rule out empty input themselves.
    expectNear(KRBasicGeom::getBBoxCenter(none), {-0.5f, 0, 0});
    expectNear(KRBasicGeom::getBBoxCenter(KRArray<int>(), points), {-0.5f, 0, 0});
    EXPECT_TRUE(std::isnan(KRBasicGeom::getBaryCenter(none).x));
}

// The tolerance is a true distance to the nearest point of the segment, so it also reaches past
// the ends: (-0.05,0.05,0) is about 0.071 from the first end and passes at 0.1. The bound is
// inclusive, since an exact hit passes with tolerance 0.
TEST(KRBasicGeomTest, PointOnSegmentUsesDistanceTolerance) {
    const KRSegment seg({0, 0, 0}, {4, 0, 0});
    struct Case {
        KRVec3f p;
        float tol;
        bool on;
    };
    const Case cases[] = {
        {{2, 0, 0}, 0, true},        {{2, 0.05f, 0}, 0.1f, true}, {{2, 0.2f, 0}, 0.1f, false},
        {{4.05f, 0, 0}, 0.1f, true}, {{4.2f, 0, 0}, 0.1f, false}, {{-0.05f, 0.05f, 0}, 0.1f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRBasicGeom::pointOnSegment(c.p, seg, c.tol), c.on) << c.p.x << " " << c.p.y;
    }
    const KRSegment point({1, 1, 1}, {1, 1, 1});
    EXPECT_TRUE(KRBasicGeom::pointOnSegment({1, 1, 1.05f}, point, 0.1f));
    EXPECT_FALSE(KRBasicGeom::pointOnSegment({1, 1, 1.5f}, point, 0.1f));
}

// The raw plane value is compared, without dividing by the normal's length. At z = 1.06 it is
// 2*1.06 - 2 = 0.12, which fails at 0.1 although the real distance is 0.06. Because the comparison
// is strict, tolerance 0 rejects even a point exactly on the plane.
TEST(KRBasicGeomTest, PointOnPlaneIsStrictAndUnscaled) {
    const KRPlane plane({0, 0, 2}, -2);  // z = 1, values doubled
    EXPECT_TRUE(KRBasicGeom::pointOnPlane({5, 5, 1.04f}, plane, 0.1f));
    EXPECT_FALSE(KRBasicGeom::pointOnPlane({5, 5, 1.06f}, plane, 0.1f));
    EXPECT_FALSE(KRBasicGeom::pointOnPlane({5, 5, 1}, plane, 0));
}

// Height above the plane is ignored, so (0.5,0.5,3) counts as inside. Edges and corners are inside
// as well: (1,1,-2) projects onto the edge from b to c.
TEST(KRBasicGeomTest, PointInTriangleTestsTheProjectionOnTheTrianglePlane) {
    const KRVec3f a(0, 0, 0);
    const KRVec3f b(2, 0, 0);
    const KRVec3f c(0, 2, 0);
    struct Case {
        KRVec3f p;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, true},  {{0.5f, 0.5f, 3}, true}, {{1, 1, -2}, true},
        {{1.5f, 1.5f, 0}, false}, {{-0.1f, 1, 0}, false},  {{0, 0, 0}, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(KRBasicGeom::pointInTriangle(k.p, a, b, c), k.inside) << k.p.x << " " << k.p.y << " " << k.p.z;
    }
    // Collinear corners enclose no area, so the answer is false even for a point lying between
    // them.
    EXPECT_FALSE(KRBasicGeom::pointInTriangle({1, 0, 0}, a, b, {4, 0, 0}));
}

TEST(KRBasicGeomTest, PointIn2DPolygonFormsAgree) {
    // An L shape: the notch at the top right is outside.
    const KRArray<KRVec2f> poly2 = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    KRArray<KRVec3f> poly3;
    for (const KRVec2f& p : poly2) {
        // The constant z of 7 must have no influence: the 3D overloads look at x and y only.
        poly3.push_back(KRVec3f(p.x, p.y, 7));
    }
    const int order[] = {0, 1, 2, 3, 4, 5};
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {0.5f, 0.5f, true}, {1.5f, 0.5f, true}, {0.5f, 1.5f, true}, {1.5f, 1.5f, false},
        {-1, 0.5f, false},  {3, 0.5f, false},   {0.5f, 3, false},
    };
    for (const Case& c : cases) {
        const float pt[2] = {c.x, c.y};
        SCOPED_TRACE(c.x * 10 + c.y);
        EXPECT_EQ(KRBasicGeom::pointIn2DPolygon(pt, poly2.begin(), poly2.end()), c.inside);
        EXPECT_EQ(KRBasicGeom::pointIn2DPolygon(pt, poly3.begin(), poly3.end()), c.inside);
        // The indexed forms take the vertex array plus a half-open index range, so order + 6 is
        // one past the last index.
        EXPECT_EQ(KRBasicGeom::pointIn2DPolygon(pt, poly2.data(), order, order + 6), c.inside);
        EXPECT_EQ(KRBasicGeom::pointIn2DPolygon(pt, poly3.data(), order, order + 6), c.inside);
    }
    const float centre[2] = {0.1f, 0.1f};
    // One vertex, an empty range and a reversed range must all return false instead of walking out
    // of bounds.
    EXPECT_FALSE(KRBasicGeom::pointIn2DPolygon(centre, poly2.begin(), poly2.begin() + 1));
    EXPECT_FALSE(KRBasicGeom::pointIn2DPolygon(centre, poly2.begin(), poly2.begin()));
    EXPECT_FALSE(KRBasicGeom::pointIn2DPolygon(centre, poly2.end(), poly2.begin()));
}

// The coordinates solve p = a + u(b - a) + v(c - a). For (1.5,2), u = 0.5/2 and v = 1/4, both
// 0.25. Inside means u and v are not negative and u + v is at most 1, so (3,5) with u = v = 1 is
// outside. Both are written for outside points too.
TEST(KRBasicGeomTest, PointIn2DTriangleGivesBarycentricCoordinates) {
    const KRVec2f a(1, 1);
    const KRVec2f b(3, 1);
    const KRVec2f c(1, 5);
    struct Case {
        KRVec2f p;
        float u, v;
        bool inside;
    };
    const Case cases[] = {
        {{1, 1}, 0, 0, true},
        {{3, 1}, 1, 0, true},
        {{1, 5}, 0, 1, true},
        {{2, 3}, 0.5f, 0.5f, true},
        {{1.5f, 2}, 0.25f, 0.25f, true},
        {{3, 5}, 1, 1, false},
        {{0, 1}, -0.5f, 0, false},
    };
    for (const Case& k : cases) {
        float u = 99;
        float v = 99;
        EXPECT_EQ(KRBasicGeom::pointIn2DTriangle(u, v, k.p, a, b, c), k.inside) << k.p.x << " " << k.p.y;
        EXPECT_NEAR(u, k.u, kTol);
        EXPECT_NEAR(v, k.v, kTol);
    }
    float u = 99;
    float v = 99;
    // Collinear corners make the system unsolvable; u and v are then set to 0, the same values as
    // corner a, so only the return value tells the two apart.
    EXPECT_FALSE(KRBasicGeom::pointIn2DTriangle(u, v, {2, 2}, {0, 0}, {1, 1}, {3, 3}));
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
}

// Scales the point by radius / norm. The default norm is the same as power 2: (3,4,0) has length
// 5, so radius 2 gives a factor of 0.4.
TEST(KRBasicGeomTest, SpherisePoint) {
    KRVec3f out;
    spherisePoint(out, {3, 4, 0}, 2);
    expectNear(out, {1.2f, 1.6f, 0});
    spherisePoint(out, {3, 4, 0}, 2, 2.0f);
    expectNear(out, {1.2f, 1.6f, 0});
    // Power 1 sums absolute values, |1| + |-1| = 2, so the signs survive and the factor is 1/2.
    spherisePoint(out, {1, -1, 0}, 1, 1.0f);
    expectNear(out, {0.5f, -0.5f, 0});
    // The three-power form takes no root: radius / 25 here, not radius / 5.
    spherisePoint(out, {3, 4, 0}, 2, KRVec3f(2, 2, 2));
    expectNear(out, {0.24f, 0.32f, 0});
}

// The result is length / tan(half the angle between a and b), whatever the lengths of a and b: a
// right angle gives 2 / tan(45°) = 2. Where the tangent is useless the result is cut to 0:
// parallel, opposite or zero-length vectors. The near-opposite row would otherwise give about
// 0.0058, well above the 1e-4 bound, so it does detect the cut-off.
TEST(KRBasicGeomTest, Cote) {
    struct Case {
        KRVec3f a, b;
        float length;
        float halfAngle;
        float result;
    };
    const float tenDegrees = 10 * kPi / 180;
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 2, kPi / 4, 2},
        {{3, 0, 0}, {0, 0, 5}, 2, kPi / 4, 2},
        {{1, 0, 0}, {-2, 0, 0}, 2, 1.5707964f, 0},
        {{1, 0, 0}, {4, 0, 0}, 2, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, 2, 0, 0},
        {{1, 0, 0}, {std::cos(2 * tenDegrees), std::sin(2 * tenDegrees), 0}, 1, tenDegrees, 1 / std::tan(tenDegrees)},
        // Nearly opposite: the half angle is within 0.01 of a right angle.
        {{1, 0, 0}, {std::cos(3.13f), std::sin(3.13f), 0}, 1, 1.565f, 0},
        // Nearly parallel: the tangent is within 0.01 of 0.
        {{1, 0, 0}, {std::cos(0.01f), std::sin(0.01f), 0}, 1, 0.005f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfAngle);
        float halfAngle = 99;
        EXPECT_NEAR(Cote(c.a, c.b, c.length, halfAngle), c.result, 1e-4f);
        EXPECT_NEAR(halfAngle, c.halfAngle, 1e-4f);
    }
}

// The result is the sum of the edges p0-p1 and p1-p2. The first flag normalises each edge before
// summing, turning (1,0,0) + (0,2,0) into (1,1,0); the second normalises the sum. They act
// independently, hence four combinations.
TEST(KRBasicGeomTest, Normal3PtsSumsTheEdges) {
    const KRVec3f pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    KRVec3f out;
    normal3Pts(out, pts[0], pts[1], pts[2], false, false);
    expectNear(out, {1, 2, 0});
    normal3Pts(out, pts[0], pts[1], pts[2], true, false);
    expectNear(out, {1, 1, 0});
    normal3Pts(out, pts[0], pts[1], pts[2], true, true);
    expectNear(out, KRVec3f(1, 1, 0) / std::sqrt(2.0f));
    normal3Pts(out, pts[0], pts[1], pts[2], false, true);
    expectNear(out, KRVec3f(1, 2, 0) / std::sqrt(5.0f));
    KRVec3f indexed;
    // Indices 2, 1, 0 walk the same points backwards, so the sum changes sign.
    normal3Pts(indexed, pts, 2, 1, 0, false, false);
    expectNear(indexed, {-1, -2, 0});
}

TEST(KRBasicGeomTest, ZeroRuleGivesZeroForTinyVectorsOnly) {
    // The tolerance must be 0 here: an unchanged 1e-15 would pass under the default one.
    expectNear(KRBasicGeom::unitZeroRule(KRVec3f(1e-15f, 0, 0)), {0, 0, 0}, 0);
    expectNear(KRBasicGeom::unitZeroRule(KRVec3f(1e-13f, 0, 0)), {1, 0, 0});
    // Squaring 4e30 overflows a float, so the length has to be found without a plain float sum of
    // squares.
    expectNear(KRBasicGeom::unitZeroRule(KRVec3f(0, 3e30f, 4e30f)), {0, 0.6f, 0.8f});
    const KRVec3d tiny = KRBasicGeom::unitZeroRule(KRVec3d(0, 1e-15, 0));
    EXPECT_EQ(tiny.y, 0.0);
    EXPECT_NEAR(KRBasicGeom::unitZeroRule(KRVec3d(0, 1e-13, 0)).y, 1.0, 1e-12);
}
