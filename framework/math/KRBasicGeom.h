#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRLine.h"
#include "framework/math/KRPlane.h"
#include "framework/math/KRSegment.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

class KRBBox3f;
class KRMatrix4f;

// Elementary geometry on points, lines, segments, planes and point sets:
// distances, projections, point tests and intersections, in single precision
// and, for a few operations, in double precision. Static functions only; no
// shared state, so everything may be called from any thread. Nothing
// allocates.
//
// Conventions:
// - A line's direction is taken as a unit vector unless a function says it
//   normalises it or accepts any length: the parameter of the foot of p is
//   t = m_dir . (p - m_point), never divided by |m_dir|^2.
// - "Zero rule": where a function normalises a vector inline, a length L with
//   -1e-14 < L < 1e-14 gives the zero vector. Where it calls normalize() of
//   the vector class instead, that class's threshold applies (the vector is
//   left unchanged below it).
// - Intersections and plane projections answer an int code:
//   1 computed (within the bounds the function tests), 2 outside those
//   bounds, 3 parallel, 4 coincident, 5 the line lies in the plane.
//   Outputs are written only for code 1 unless a function says otherwise.
// - No function reports errors: degenerate input maps to a code, a flag or
//   the value documented with the function. NaN input gives NaN outputs or
//   one of the documented codes, never undefined behaviour.
class KRBasicGeom {
public:
    // Codes answered by the intersections and the plane projections.
    static constexpr int kComputed = 1;
    static constexpr int kOutside = 2;
    static constexpr int kParallel = 3;
    static constexpr int kCoincident = 4;
    static constexpr int kInPlane = 5;

    // ---- Distances ----

    static float distPointPoint(const KRVec3f& a, const KRVec3f& b);

    // Distance from p to the line; foot = the foot of the perpendicular and t
    // its parameter.
    static float distPointLine(const KRVec3f& p, const KRLine& line, KRVec3f& foot);
    static float distPointLine(const KRVec3f& p, const KRLine& line, float& t, KRVec3f& foot);
    static float distPointLine(const KRVec3f& p, const KRLine& line, float& t);
    static double distPointLine(const KRVec3d& p, const KRLine_d& line, double& t);
    static float sqrDistPointLine(const KRVec3f& p, const KRLine& line, KRVec3f& foot);
    static float sqrDistPointLine(const KRVec3f& p, const KRLine& line, float& t);

    // Distance from p to the segment and its nearest point (an end when the
    // foot falls outside). A segment with m_a = m_b gives |p - m_a|, t = 0.
    static float distPointSegment(const KRVec3f& p, const KRSegment& seg, KRVec3f& nearest);
    static float distPointSegment(const KRVec3f& p, const KRSegment& seg);
    static double distPointSegment(const KRVec3d& p, const KRSegment_d& seg);
    static float sqrDistPointSegment(const KRVec3f& p, const KRSegment& seg, KRVec3f& nearest);
    static float distPointSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, KRVec3f& nearest);
    // The same with t, the segment parameter (0 at m_a, 1 at m_b) of the
    // nearest point.
    static float distPointSegment(const KRVec3f& p, const KRSegment& seg, float& t);
    static float distPointSegment(const KRVec3f& p, const KRSegment& seg, float& t, KRVec3f& nearest);
    static float distPointSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, float& t, KRVec3f& nearest);
    // 2D forms. A zero-length segment (a = b) gives |p - a| with nearest = a
    // (and t = 0).
    static float distPointSegment(const KRVec2f& p, const KRVec2f& a, const KRVec2f& b, KRVec2f& nearest);
    static float sqrDistPointSegment(const KRVec2f& p, const KRVec2f& a, const KRVec2f& b, KRVec2f& nearest);
    // Points as two floats each (x, y); t clamped to [0, 1].
    static float sqrDistPointSegment2D(float& t, KRVec2f& nearest, const float* a, const float* b, const float* p);

    // |value(p)| / |m_normal|.
    static float distPointPlane(const KRVec3f& p, const KRPlane& plane);

    // Distance between two lines. t1, t2: parameters of the closest points.
    // The lines count as parallel when |d1 x d2| < 1e-5; then t2 = 0 and t1 is
    // the foot of line2.m_point on line1, and parallel is set to true.
    static float distLineLine(const KRLine& line1, const KRLine& line2);
    static float distLineLine(const KRLine& line1, const KRLine& line2, float& t1, float& t2);
    static float distLineLine(const KRLine& line1, const KRLine& line2, float& t1, float& t2, bool& parallel);

    // Distance between a line and a segment; tLine and tSeg (in [0, 1]) are
    // the parameters of the closest points. A zero-length segment counts as
    // the point m_a (tSeg = 0, parallel = true).
    static float distLineSegment(const KRLine& line, const KRSegment& seg, float& tLine, float& tSeg);
    static float distLineSegment(const KRLine& line, const KRSegment& seg, float& tLine, float& tSeg, bool& parallel);

    // Distance from p to the nearest point of points and its index (the first
    // of equal minima). An empty array gives 0 and leaves index unchanged.
    static float distPointPointSet(const KRVec3f& p, const KRArray<KRVec3f>& points, int& index);

    // ---- Projections and transforms ----

    // Projection of p on the plane along dir (normalised with the zero rule):
    // 1 with out written; 3 when dir is parallel to the plane, 5 when p also
    // lies in it (out untouched).
    static int projection(KRVec3f& out, const KRVec3f& p, const KRPlane& plane, const KRVec3f& dir);
    // Orthogonal projection on the plane: 1; a zero normal gives 5 when m_d is
    // 0 and 3 otherwise (out untouched).
    static int projectionOrtho(KRVec3f& out, const KRVec3f& p, const KRPlane& plane);
    // Foot of p on the line and its parameter; always 1.
    static int projectionOrtho(KRVec3f& out, float& t, const KRVec3f& p, const KRLine& line);

    // out = the projective product m . (p, 1); when out.z > zLimit (the point
    // lies behind the eye) its x and y are negated.
    static void cameraProjPoint(KRVec3f& out, const KRVec3f& p, const KRMatrix4f& m, float zLimit);
    static void cameraProjPoint(KRVec2f& out, const KRVec3f& p, const KRMatrix4f& m, float zLimit);
    // Every point replaced by its product with m: affine when the matrix type
    // is 4 or less, projective otherwise.
    static void transformPoints(KRArray<KRVec3f>& points, const KRMatrix4f& m);

    // ---- Centres ----

    // Mean of the points (accumulated in float, in order). An empty input
    // gives NaN components. Indexed forms: indices outside the point array
    // are skipped.
    static KRVec3f getBaryCenter(KRStaticArray<const KRVec3f> points);
    static KRVec3f getBaryCenter(KRStaticArray<const int> indices, KRStaticArray<const KRVec3f> points);
    // Centre of the points' bounding box. An empty input gives the centre of
    // an empty box's stored corners, (-0.5, 0, 0). Indexed forms skip indices
    // outside the point array.
    static KRVec3f getBBoxCenter(KRStaticArray<const KRVec3f> points);
    static KRVec3f getBBoxCenter(KRStaticArray<const int> indices, KRStaticArray<const KRVec3f> points);

    // ---- Point tests ----

    // True when p lies within distance tol of the segment (the end caps
    // included; a zero-length segment is the point m_a).
    static bool pointOnSegment(const KRVec3f& p, const KRSegment& seg, float tol);
    // True when -tol < value(p) < tol (value not divided by |m_normal|).
    static bool pointOnPlane(const KRVec3f& p, const KRPlane& plane, float tol);
    // True when the orthogonal projection of p on the triangle's plane lies
    // in the triangle abc (edges included); a degenerate triangle gives false.
    static bool pointInTriangle(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c);
    // Even-odd rule on x and y: pt is (x, y); the polygon is [first, last) or
    // the points indexed by [first, last). Fewer than 2 vertices: false.
    static bool pointIn2DPolygon(const float* pt, const KRVec3f* first, const KRVec3f* last);
    static bool pointIn2DPolygon(const float* pt, const KRVec3f* points, const int* first, const int* last);
    static bool pointIn2DPolygon(const float* pt, const KRVec2f* first, const KRVec2f* last);
    static bool pointIn2DPolygon(const float* pt, const KRVec2f* points, const int* first, const int* last);
    // p = a + u (b - a) + v (c - a); true when u >= 0, v >= 0, u + v <= 1. A
    // degenerate triangle (determinant exactly 0) gives u = v = 0 and false.
    static bool pointIn2DTriangle(float& u, float& v, const KRVec2f& p, const KRVec2f& a, const KRVec2f& b,
                                  const KRVec2f& c);

    // ---- 2D intersections (points and directions as (x, y) float pairs) ----

    // p1 + t1 d1 = p2 + t2 d2 = pt (directions of any length): 1; 3 when
    // |d1 x d2| < 1e-5 (nothing written).
    static int inter2dLineLine(float* pt, float& t1, float& t2, const float* p1, const float* d1, const float* p2,
                               const float* d2);
    // Whether the segments ab and cd meet (touching included): 1 or 2.
    // Collinear segments give 1 only when they overlap or touch.
    static int inter2dSegmentSegment(const float* a, const float* b, const float* c, const float* d);
    // The crossing pt and its fractions t1 along ab and t2 along cd, written
    // unless parallel: 1 when both lie in [0, 1], 2 otherwise, 3 when the
    // unit directions' cross product is within 1e-5 of 0 or a segment has no
    // length (nothing written).
    static int inter2dSegmentSegment(float* pt, float& t1, float& t2, const float* a, const float* b, const float* c,
                                     const float* d);
    // Crossing of the segment ab with the line x = X (y = Y): 1 with y (x)
    // written when the segment spans the line (inclusive); 4 when the segment
    // lies on the line; 2 otherwise.
    static int inter2dSegmentVerticalLine(const float* a, const float* b, float x, float& y);
    static int inter2dSegmentHorizontalLine(const float* a, const float* b, float y, float& x);
    // The same with the axis segment x = X, yMin <= y <= yMax (y = Y,
    // xMin <= x <= xMax): the crossing is written whenever the segment spans
    // the line, and the result is 1 only when it lies in the range
    // (inclusive). 4 for a segment on the line, whatever the range.
    static int inter2dSegmentVerticalSegment(const float* a, const float* b, float x, float yMin, float yMax, float& y);
    static int inter2dSegmentHorizontalSegment(const float* a, const float* b, float y, float xMin, float xMax,
                                               float& x);
    // Whether the segment ab has a point on the boundary of the box's x-y
    // rectangle: 1 or 2 (a segment strictly inside gives 2). aInside, bInside:
    // whether each end lies in the rectangle (inclusive).
    static int inter2dSegmentBBox(const float* a, const float* b, const KRBBox3f& box, bool& aInside, bool& bInside);

    // ---- Closest points of 3D lines (1 = unique closest points, 3 = parallel) ----

    // The directions are normalised (zero rule) and everything is computed in
    // double; t1, t2 are distances along the lines. pt = closest point on
    // line1 (pt2 on line2). Parallel: 3, points set to (0, 0, 0), t1 and t2
    // unchanged. 1 does not mean that the lines meet.
    static int interLineLine(KRVec3f& pt, float& t1, float& t2, const KRLine& line1, const KRLine& line2);
    static int interLineLine(KRVec3f& pt1, KRVec3f& pt2, float& t1, float& t2, const KRLine& line1,
                             const KRLine& line2);
    // Unit directions expected; parallel (1 - (d1.d2)^2 < 1e-50): 3, nothing
    // written.
    static int interLineLine(KRVec3d& pt, double& t1, double& t2, const KRLine_d& line1, const KRLine_d& line2);
    static int interLineLine(KRVec3d& pt1, KRVec3d& pt2, double& t1, double& t2, const KRLine_d& line1,
                             const KRLine_d& line2);
    // Directions of any length; parallel when |d1|^2 |d2|^2 - (d1.d2)^2 < 1e-50
    // (a threshold that depends on the directions' scale): 3, nothing written.
    static int interLineLine_UnNormalizedDir(KRVec3d& pt1, KRVec3d& pt2, double& t1, double& t2, const KRLine_d& line1,
                                             const KRLine_d& line2);
    // Parameters of the closest points only, unit directions expected.
    static int calcLineLineNearestPoints(float& t1, float& t2, const KRLine& line1, const KRLine& line2);
    static int calcLineLineNearestPoints(double& t1, double& t2, const KRLine_d& line1, const KRLine_d& line2);
    static int calcLineLineNearestPoints_UnNormalizedDir(float& t1, float& t2, const KRLine& line1,
                                                         const KRLine& line2);
    static int calcLineLineNearestPoints_UnNormalizedDir(double& t1, double& t2, const KRLine_d& line1,
                                                         const KRLine_d& line2);
    // Crossing of two lines of one plane, decided on x and y only: pt =
    // m_point1 + t m_dir1 (all three coordinates), 1; 3 when the x-y cross
    // product of the directions is within 1e-5 of 0.
    static int interTwoCoplanarLines(KRVec3f& pt, float& t, const KRLine& line1, const KRLine& line2);
    // Closest approach of the segments ab and cd: pt = closest point on ab's
    // line, t its distance from a, len = |b - a| (always written). 1 when
    // both closest points lie within their segments, 2 otherwise (pt and t
    // written), 3 when parallel (the float form then sets pt to (0, 0, 0)).
    static int interSegmentSegment(KRVec3f& pt, float& t, float& len, const KRVec3f& a, const KRVec3f& b,
                                   const KRVec3f& c, const KRVec3f& d);
    static int interSegmentSegment(KRVec3d& pt, double& t, double& len, const KRSegment_d& seg1,
                                   const KRSegment_d& seg2);

    // ---- Planes, boxes, volumes and triangles ----

    // pt = m_point + t m_dir on the plane: 1; 3 when parallel, 5 when the line
    // lies in the plane (tolerance 1e-5 on both tests; nothing written).
    static int interLinePlane(KRVec3f& pt, float& t, const KRLine& line, const KRPlane& plane);
    static int interLinePlane(KRVec3d& pt, double& t, const KRLine_d& line, const KRPlane_d& plane);
    // Parameter t where the line meets x = X (y = Y, z = Z): 1; 3 when the
    // direction's component is within eps of 0, 5 when the point's is too.
    static int interLinePlaneYZ(float& t, const KRLine& line, float x, float eps);
    static int interLinePlaneXZ(float& t, const KRLine& line, float y, float eps);
    static int interLinePlaneXY(float& t, const KRLine& line, float z, float eps);
    // Segment and plane: 1 when the crossing's fraction t along the segment
    // lies in (-tol, 1 + tol] (t then clamped to [0, 1], pt the crossing);
    // 2 beyond that (pt and t unclamped) or for a zero-length segment (nothing
    // written); 3 parallel, 5 in the plane (pt and t untouched).
    static int interSegmentPlane(KRVec3f& pt, float& t, const KRSegment& seg, const KRPlane& plane, float tol);
    static int interSegmentPlane(KRVec3d& pt, double& t, const KRSegment_d& seg, const KRPlane_d& plane, double tol);
    // The line common to two planes: direction n1 x n2 (not normalised),
    // point the line's point nearest to the origin: 1. Parallel normals
    // (|n1 x n2|^2 < 1e-5): 4 when the offsets are within 1e-5 of each other
    // as they stand, 3 otherwise (line untouched).
    static int interPlanePlane(KRLine& line, const KRPlane& plane1, const KRPlane& plane2);

    // Slab clipping of the line by the box: tNear, tFar the entry and exit
    // parameters, both 0 when the line misses. An axis along which the
    // direction is within 1e-7 of 0 imposes nothing.
    static void interLineBoundingBox(float& tNear, float& tFar, const KRLine& line, const KRBBox3f& box);
    // The same, and the entry face (each -1 minimum, 1 maximum, 0 not that
    // axis); true when the line crosses the box over a parameter interval of
    // at least 1e-7.
    static bool interLineBoundingBox(float& tNear, float& tFar, int& faceX, int& faceY, int& faceZ, const KRLine& line,
                                     const KRBBox3f& box);
    // Clipping of the line by three slabs (p1, p2), (p3, p4), (p5, p6); a slab
    // the line does not cross imposes nothing. All four outputs are always
    // written, with no test of tNear against tFar.
    static void interLineViewingVolume(KRVec3f& pNear, KRVec3f& pFar, float& tNear, float& tFar, const KRLine& line,
                                       const KRPlane& p1, const KRPlane& p2, const KRPlane& p3, const KRPlane& p4,
                                       const KRPlane& p5, const KRPlane& p6);
    // Where the line (direction of any length) meets the plane of triangle
    // abc: pt = a + u (b - a) + v (c - a), inside = the point lies in the
    // triangle (edges included), 1 whether inside or not. 2 (inside false)
    // when the line is parallel to the plane or the triangle is degenerate.
    static int interLineTriangle(KRVec3f& pt, float& u, float& v, bool& inside, const KRLine& line, const KRVec3f& a,
                                 const KRVec3f& b, const KRVec3f& c);
    // Orthogonal projection of p on the plane of triangle abc, with u, v and
    // inside as interLineTriangle: 1, or 2 for a degenerate triangle.
    static int projectPointOnTrianglePlane(KRVec3f& pt, float& u, float& v, bool& inside, const KRVec3f& p,
                                           const KRVec3f& a, const KRVec3f& b, const KRVec3f& c);

    // ---- Zero-rule normalisation ----

    // v / |v|, or the zero vector when |v| lies within 1e-14 of 0. The float
    // form takes the length in double so that large components do not
    // overflow while squared.
    static KRVec3f unitZeroRule(const KRVec3f& v) {
        const double len = KRVec3d(v).length();
        if (len > -1e-14 && len < 1e-14) {
            return KRVec3f();
        }
        return KRVec3f(static_cast<float>(v.x / len), static_cast<float>(v.y / len), static_cast<float>(v.z / len));
    }
    static KRVec3d unitZeroRule(const KRVec3d& v) {
        const double len = v.length();
        if (len > -1e-14 && len < 1e-14) {
            return KRVec3d();
        }
        return v / len;
    }
};

// out = s p with s = radius / |p| (p not zero).
void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius);
// s = radius / (|p.x|^k + |p.y|^k + |p.z|^k)^(1/k).
void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius, float power);
// s = radius / (|p.x|^e.x + |p.y|^e.y + |p.z|^e.z), summed in double, with no
// root taken.
void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius, const KRVec3f& powers);

// halfAngle = half the angle between a and b; the result is
// length / tan(halfAngle), or 0 when either vector is zero, the vectors are
// parallel or opposite, the half angle is within 0.01 of pi/2 or its tangent
// within 0.01 of 0.
float Cote(const KRVec3f& a, const KRVec3f& b, float length, float& halfAngle);

// out = (b - a) + (c - b) (the sum of the two edges, not a cross product),
// each edge normalised first when normalizeEdges, the sum normalised when
// normalizeResult (normalize(): vectors shorter than 1e-24 stay unchanged).
void normal3Pts(KRVec3f& out, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c, bool normalizeEdges,
                bool normalizeResult);
// The same with points[i], points[j], points[k].
void normal3Pts(KRVec3f& out, const KRVec3f* points, int i, int j, int k, bool normalizeEdges, bool normalizeResult);
