// Closest points of 3D lines and segments, and intersections with planes,
// boxes, viewing volumes and triangles.
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRBasicGeom.h"

#include <algorithm>
#include <cmath>

namespace {

// Distances along lines drive the code here: a public method reduces its lines, planes or segments
// to dot products, hands them to a shared helper, and gets back one or two parameters that it
// turns into points. The result code comes before the outputs, because several paths return
// without writing point or parameter, so callers test for kComputed first. Line against line
// solves a two-by-two system in double, while boxes and viewing volumes narrow one parameter
// interval, pair of planes by pair. No state is kept between calls. Whether a parameter is a
// distance, a multiple of the given direction or a fraction of a segment differs by method.
constexpr double kParallelDelta = 1e-50;
constexpr float kPlaneEps = 1e-5f;
constexpr float kBoxDirEps = 1e-7f;
constexpr float kNoBound = 3.4028235e38f;

// The window is open at both ends, so an eps of 0 holds nothing, not even x = 0. Callers that use
// it to guard a division need a positive eps.
bool inWindow(double x, double eps) { return x > -eps && x < eps; }

// Parameters of the closest points of two unit-direction lines, given
// D = d1.d2 and e1 = d1.w, e2 = d2.w with w = p2 - p1. False when parallel.
bool unitNearest(double dd, double e1, double e2, double& t1, double& t2) {
    // This is the squared sine of the angle between the lines, which holds only for unit
    // directions. Near 1 a double cannot resolve steps as small as kParallelDelta, so in effect
    // the test stops a delta of zero or below.
    const double delta = 1.0 - dd * dd;
    if (delta < kParallelDelta) {
        return false;
    }
    // Both formulas come from requiring the joining segment to be perpendicular to each line: t1 -
    // dd * t2 = e1 and dd * t1 - t2 = e2. With d1 = (1,0,0), d2 = (0,1,0) and w = (3,-2,5), dd is
    // 0, e1 is 3 and e2 is -2, giving t1 = 3 and t2 = 2; the nearest points are then 5 apart in z.
    t1 = (e1 - dd * e2) / delta;
    t2 = (dd * e1 - e2) / delta;
    return true;
}

// The same for directions of any length: a = |d2|^2, b = |d1|^2, c = d1.d2.
bool anyNearest(double a, double b, double c, double e1, double e2, double& t1, double& t2) {
    // Equals the squared length of d1 x d2, so it grows with both directions' lengths and is 0
    // when either direction is zero. The parallel test is therefore absolute, not a pure angle
    // test.
    const double delta = a * b - c * c;
    if (delta < kParallelDelta) {
        return false;
    }
    t1 = (a * e1 - c * e2) / delta;
    t2 = (c * e1 - b * e2) / delta;
    return true;
}

// Closest points of two float lines, widened to double with the directions
// normalised by the zero rule. False when parallel.
bool floatLinesNearest(const KRLine& line1, const KRLine& line2, KRVec3d& q1, KRVec3d& q2, double& t1, double& t2) {
    const KRVec3d p1(line1.m_point);
    const KRVec3d p2(line2.m_point);
    const KRVec3d d1 = KRBasicGeom::unitZeroRule(KRVec3d(line1.m_dir));
    const KRVec3d d2 = KRBasicGeom::unitZeroRule(KRVec3d(line2.m_dir));
    const KRVec3d w = p2 - p1;
    // t1 and t2 belong to the normalised directions, so they are not multiples of m_dir when a
    // caller passes a line whose direction is not of unit length.
    if (!unitNearest(d1.dot(d2), d1.dot(w), d2.dot(w), t1, t2)) {
        return false;
    }
    q1 = p1 + d1 * t1;
    q2 = p2 + d2 * t2;
    return true;
}

// Shared by the float and double overloads. Both windows are absolute, so the lengths of the
// normal and the direction affect what counts as parallel. pt and t are written only for
// kComputed.
template <typename Vec, typename Line, typename Plane, typename Real>
int linePlane(Vec& pt, Real& t, const Line& line, const Plane& plane) {
    const Real w = plane.m_normal.dot(line.m_dir);
    const Real v = plane.value(line.m_point);
    if (inWindow(w, kPlaneEps)) {
        return inWindow(v, kPlaneEps) ? KRBasicGeom::kInPlane : KRBasicGeom::kParallel;
    }
    t = -v / w;
    pt = line.m_point + line.m_dir * t;
    return KRBasicGeom::kComputed;
}

// Same decision as linePlane for a plane at a fixed coordinate: only one component of the line
// matters, and the caller picks the tolerance for both tests.
int lineAxisPlane(float& t, float point, float dir, float value, float eps) {
    if (inWindow(dir, eps)) {
        return inWindow(point - value, eps) ? KRBasicGeom::kInPlane : KRBasicGeom::kParallel;
    }
    t = (value - point) / dir;
    return KRBasicGeom::kComputed;
}

template <typename Vec, typename Segment, typename Plane, typename Real>
int segmentPlane(Vec& pt, Real& t, const Segment& seg, const Plane& plane, Real tol) {
    Vec d = seg.m_b - seg.m_a;
    // Normalising makes the parallel test below independent of the segment's length; len is kept
    // to turn the distance s back into a fraction.
    const Real len = d.normalize();
    if (len == 0) {
        return KRBasicGeom::kOutside;
    }
    const Real w = plane.m_normal.dot(d);
    const Real v = plane.value(seg.m_a);
    if (inWindow(w, kPlaneEps)) {
        return inWindow(v, kPlaneEps) ? KRBasicGeom::kInPlane : KRBasicGeom::kParallel;
    }
    const Real s = -v / w;
    pt = seg.m_a + d * s;
    // From here t is a fraction of the segment and tol is measured in the same unit. A segment of
    // length 4 that meets the plane 3 units from m_a gives t = 0.75. Both pt and t are already
    // written when the range test below returns kOutside.
    t = s / len;
    // The window is (-tol, 1 + tol]: a segment that starts exactly on the
    // plane with tol 0 is left to its neighbour, which ends there.
    if (t <= -tol || t > 1 + tol) {
        return KRBasicGeom::kOutside;
    }
    // Hits accepted only through the tolerance snap to the end point, so for kComputed t stays in
    // [0, 1] and pt moves with it. With tol 0.1, t = 1.05 becomes 1 and pt becomes m_b.
    if (t < 0) {
        t = 0;
        pt = seg.m_a;
    } else if (t > 1) {
        t = 1;
        pt = seg.m_b;
    }
    return KRBasicGeom::kComputed;
}

// The parameters where the line crosses the two bounding planes of axis k,
// in increasing order; false when the direction is too small on that axis.
bool slab(const KRLine& line, const KRBBox3f& box, int k, float& lo, float& hi, float& atMin, float& atMax) {
    const float dir = line.m_dir[k];
    if (dir > -kBoxDirEps && dir < kBoxDirEps) {
        // The widest range leaves the caller's running max and min unchanged. atMin and atMax are
        // not written here, so they mean something only when the result is true.
        lo = -kNoBound;
        hi = kNoBound;
        return false;
    }
    // atMin and atMax stay tied to their faces, while lo and hi are sorted, since a negative
    // direction meets the max face first. For an axis range of 0 to 2, a point at 5 and direction
    // -1, atMin is 5 and atMax is 3, so lo = 3 and hi = 5.
    atMin = (box.m_min[k] - line.m_point[k]) / dir;
    atMax = (box.m_max[k] - line.m_point[k]) / dir;
    lo = std::min(atMin, atMax);
    hi = std::max(atMin, atMax);
    return true;
}

}  // namespace

// pt is the nearest point on line1. kComputed says that the nearest points exist, not that the
// lines touch; a caller who needs to know the gap uses the overload with both points.
int KRBasicGeom::interLineLine(KRVec3f& pt, float& t1, float& t2, const KRLine& line1, const KRLine& line2) {
    KRVec3f unused;
    return interLineLine(pt, unused, t1, t2, line1, line2);
}

int KRBasicGeom::interLineLine(KRVec3f& pt1, KRVec3f& pt2, float& t1, float& t2, const KRLine& line1,
                               const KRLine& line2) {
    KRVec3d q1;
    KRVec3d q2;
    double s1 = 0.0;
    double s2 = 0.0;
    if (!floatLinesNearest(line1, line2, q1, q2, s1, s2)) {
        // Parallel lines zero the points but leave t1 and t2 as the caller had them.
        pt1 = KRVec3f();
        pt2 = KRVec3f();
        return kParallel;
    }
    pt1 = q1.toVec3f();
    pt2 = q2.toVec3f();
    t1 = static_cast<float>(s1);
    t2 = static_cast<float>(s2);
    return kComputed;
}

int KRBasicGeom::interLineLine(KRVec3d& pt, double& t1, double& t2, const KRLine_d& line1, const KRLine_d& line2) {
    KRVec3d unused;
    return interLineLine(pt, unused, t1, t2, line1, line2);
}

// Unlike the float overload, this one does not normalise, so both directions must already have
// unit length. Parallel lines leave all outputs untouched.
int KRBasicGeom::interLineLine(KRVec3d& pt1, KRVec3d& pt2, double& t1, double& t2, const KRLine_d& line1,
                               const KRLine_d& line2) {
    if (calcLineLineNearestPoints(t1, t2, line1, line2) != kComputed) {
        return kParallel;
    }
    pt1 = line1.pointAt(t1);
    pt2 = line2.pointAt(t2);
    return kComputed;
}

// Accepts directions of any length; t1 and t2 are multiples of the directions as given, not
// distances.
int KRBasicGeom::interLineLine_UnNormalizedDir(KRVec3d& pt1, KRVec3d& pt2, double& t1, double& t2,
                                               const KRLine_d& line1, const KRLine_d& line2) {
    if (calcLineLineNearestPoints_UnNormalizedDir(t1, t2, line1, line2) != kComputed) {
        return kParallel;
    }
    pt1 = line1.pointAt(t1);
    pt2 = line2.pointAt(t2);
    return kComputed;
}

// Needs unit directions, and works on the stored values without the normalising and early widening
// that floatLinesNearest does.
int KRBasicGeom::calcLineLineNearestPoints(float& t1, float& t2, const KRLine& line1, const KRLine& line2) {
    const KRVec3f w = line2.m_point - line1.m_point;
    double s1 = 0.0;
    double s2 = 0.0;
    if (!unitNearest(line1.m_dir.dot(line2.m_dir), line1.m_dir.dot(w), line2.m_dir.dot(w), s1, s2)) {
        return kParallel;
    }
    t1 = static_cast<float>(s1);
    t2 = static_cast<float>(s2);
    return kComputed;
}

int KRBasicGeom::calcLineLineNearestPoints(double& t1, double& t2, const KRLine_d& line1, const KRLine_d& line2) {
    const KRVec3d w = line2.m_point - line1.m_point;
    double s1 = 0.0;
    double s2 = 0.0;
    if (!unitNearest(line1.m_dir.dot(line2.m_dir), line1.m_dir.dot(w), line2.m_dir.dot(w), s1, s2)) {
        return kParallel;
    }
    t1 = s1;
    t2 = s2;
    return kComputed;
}

int KRBasicGeom::calcLineLineNearestPoints_UnNormalizedDir(float& t1, float& t2, const KRLine& line1,
                                                           const KRLine& line2) {
    const KRVec3f& d1 = line1.m_dir;
    const KRVec3f& d2 = line2.m_dir;
    const KRVec3f w = line2.m_point - line1.m_point;
    double s1 = 0.0;
    double s2 = 0.0;
    // The squared length of d2 goes in first, then that of d1, matching anyNearest's a and b;
    // swapping them gives wrong parameters whenever the lengths differ.
    if (!anyNearest(d2.squaredLength(), d1.squaredLength(), d1.dot(d2), d1.dot(w), d2.dot(w), s1, s2)) {
        return kParallel;
    }
    t1 = static_cast<float>(s1);
    t2 = static_cast<float>(s2);
    return kComputed;
}

int KRBasicGeom::calcLineLineNearestPoints_UnNormalizedDir(double& t1, double& t2, const KRLine_d& line1,
                                                           const KRLine_d& line2) {
    const KRVec3d& d1 = line1.m_dir;
    const KRVec3d& d2 = line2.m_dir;
    const KRVec3d w = line2.m_point - line1.m_point;
    double s1 = 0.0;
    double s2 = 0.0;
    if (!anyNearest(d2.squaredLength(), d1.squaredLength(), d1.dot(d2), d1.dot(w), d2.dot(w), s1, s2)) {
        return kParallel;
    }
    t1 = s1;
    t2 = s2;
    return kComputed;
}

// Solves the crossing in x and y alone and takes z from line1, so the lines must really share a
// plane, and one whose XY projection is not a single line. With line1 from the origin along
// (1,0,0) and line2 from (4,-2,0) along (0,1,0), cr is 1 and t is 4.
int KRBasicGeom::interTwoCoplanarLines(KRVec3f& pt, float& t, const KRLine& line1, const KRLine& line2) {
    const KRVec3f& d1 = line1.m_dir;
    const KRVec3f& d2 = line2.m_dir;
    const float cr = d1.x * d2.y - d1.y * d2.x;
    if (inWindow(cr, kPlaneEps)) {
        return kParallel;
    }
    const KRVec3f w = line2.m_point - line1.m_point;
    t = (d2.y * w.x - d2.x * w.y) / cr;
    pt = line1.pointAt(t);
    return kComputed;
}

int KRBasicGeom::interSegmentSegment(KRVec3f& pt, float& t, float& len, const KRVec3f& a, const KRVec3f& b,
                                     const KRVec3f& c, const KRVec3f& d) {
    KRVec3f e1 = b - a;
    len = e1.normalize();
    KRVec3f e2 = d - c;
    const float len2 = e2.normalize();
    KRVec3f pt2;
    float s = 0.0f;
    const int code = interLineLine(pt, pt2, t, s, KRLine(a, e1), KRLine(c, e2));
    if (code != kComputed) {
        return code;
    }
    // t and s are distances from a and c, hence the comparison with lengths rather than 1. The gap
    // between the two nearest points is not tested, and pt, t and len are filled in for kOutside
    // too.
    return t < 0.0f || t > len || s < 0.0f || s > len2 ? kOutside : kComputed;
}

int KRBasicGeom::interSegmentSegment(KRVec3d& pt, double& t, double& len, const KRSegment_d& seg1,
                                     const KRSegment_d& seg2) {
    const KRVec3d e1 = seg1.m_b - seg1.m_a;
    const KRVec3d e2 = seg2.m_b - seg2.m_a;
    // Lengths are taken before the directions become unit vectors, since t and s come back as
    // distances. len is set even when the result is kParallel.
    len = e1.length();
    const double len2 = e2.length();
    const KRLine_d line1(seg1.m_a, unitZeroRule(e1));
    const KRLine_d line2(seg2.m_a, unitZeroRule(e2));
    double s = 0.0;
    if (calcLineLineNearestPoints(t, s, line1, line2) != kComputed) {
        return kParallel;
    }
    pt = line1.pointAt(t);
    return t < 0.0 || t > len || s < 0.0 || s > len2 ? kOutside : kComputed;
}

int KRBasicGeom::interLinePlane(KRVec3f& pt, float& t, const KRLine& line, const KRPlane& plane) {
    return linePlane(pt, t, line, plane);
}

int KRBasicGeom::interLinePlane(KRVec3d& pt, double& t, const KRLine_d& line, const KRPlane_d& plane) {
    return linePlane(pt, t, line, plane);
}

int KRBasicGeom::interLinePlaneYZ(float& t, const KRLine& line, float x, float eps) {
    return lineAxisPlane(t, line.m_point.x, line.m_dir.x, x, eps);
}

int KRBasicGeom::interLinePlaneXZ(float& t, const KRLine& line, float y, float eps) {
    return lineAxisPlane(t, line.m_point.y, line.m_dir.y, y, eps);
}

int KRBasicGeom::interLinePlaneXY(float& t, const KRLine& line, float z, float eps) {
    return lineAxisPlane(t, line.m_point.z, line.m_dir.z, z, eps);
}

int KRBasicGeom::interSegmentPlane(KRVec3f& pt, float& t, const KRSegment& seg, const KRPlane& plane, float tol) {
    return segmentPlane(pt, t, seg, plane, tol);
}

int KRBasicGeom::interSegmentPlane(KRVec3d& pt, double& t, const KRSegment_d& seg, const KRPlane_d& plane, double tol) {
    return segmentPlane(pt, t, seg, plane, tol);
}

int KRBasicGeom::interPlanePlane(KRLine& line, const KRPlane& plane1, const KRPlane& plane2) {
    const KRVec3f& n1 = plane1.m_normal;
    const KRVec3f& n2 = plane2.m_normal;
    const KRVec3f dir = n1.cross(n2);
    const float q = dir.squaredLength();
    // q is the squared length of the cross product, so for unit normals the window covers angles
    // below roughly 0.18 degrees.
    if (inWindow(q, kPlaneEps)) {
        return inWindow(plane1.m_d - plane2.m_d, kPlaneEps) ? kCoincident : kParallel;
    }
    // In double: the products of squared lengths overflow float for large
    // normals.
    const double a = KRVec3d(n2).squaredLength();
    const double b = KRVec3d(n1).dot(KRVec3d(n2));
    const double c = KRVec3d(n1).squaredLength();
    const double delta = c * a - b * b;
    // The point is sought as n1 * c1 + n2 * c2, which makes it the point of the line nearest the
    // origin. Putting it into both plane equations gives c1 and c2. For normals (1,0,0) and
    // (0,1,0) with m_d of -2 and -3, c1 = 2 and c2 = 3, so the point is (2,3,0).
    const double c1 = (b * plane2.m_d - a * plane1.m_d) / delta;
    const double c2 = (b * plane1.m_d - c * plane2.m_d) / delta;
    // The direction keeps the length of the cross product; callers that need a unit direction must
    // normalise it.
    line.m_dir = dir;
    line.m_point = (KRVec3d(n1) * c1 + KRVec3d(n2) * c2).toVec3f();
    return kComputed;
}

// Drops the hit flag along with the faces, so a line whose interval is empty shows up only as
// tNear and tFar both 0.
void KRBasicGeom::interLineBoundingBox(float& tNear, float& tFar, const KRLine& line, const KRBBox3f& box) {
    int faceX = 0;
    int faceY = 0;
    int faceZ = 0;
    interLineBoundingBox(tNear, tFar, faceX, faceY, faceZ, line, box);
}

bool KRBasicGeom::interLineBoundingBox(float& tNear, float& tFar, int& faceX, int& faceY, int& faceZ,
                                       const KRLine& line, const KRBBox3f& box) {
    float atMin[3] = {0.0f, 0.0f, 0.0f};
    float atMax[3] = {0.0f, 0.0f, 0.0f};
    bool bounded[3] = {false, false, false};
    tNear = -kNoBound;
    tFar = kNoBound;
    for (int k = 0; k < 3; ++k) {
        float lo = 0.0f;
        float hi = 0.0f;
        bounded[k] = slab(line, box, k, lo, hi, atMin[k], atMax[k]);
        // The line is inside the box where all three axis intervals overlap: from the latest entry
        // to the earliest exit. Negative parameters count, as this is a line and not a ray.
        tNear = std::max(tNear, lo);
        tFar = std::min(tFar, hi);
    }
    int* faces[3] = {&faceX, &faceY, &faceZ};
    faceX = 0;
    faceY = 0;
    faceZ = 0;
    for (int k = 0; k < 3; ++k) {
        if (!bounded[k]) {
            continue;
        }
        // Exact comparison works because tNear is a copy of one of these values. The search must
        // run before the reset below overwrites tNear, and the break leaves at most one face set,
        // with x before y before z on a tie.
        if (tNear == atMin[k]) {
            *faces[k] = -1;
            break;
        }
        if (tNear == atMax[k]) {
            *faces[k] = 1;
            break;
        }
    }
    if (tFar < tNear) {
        tNear = 0.0f;
        tFar = 0.0f;
    }
    // An interval shorter than kBoxDirEps, such as a touch at a corner, counts as no hit.
    return std::fabs(tNear - tFar) >= kBoxDirEps;
}

void KRBasicGeom::interLineViewingVolume(KRVec3f& pNear, KRVec3f& pFar, float& tNear, float& tFar, const KRLine& line,
                                         const KRPlane& p1, const KRPlane& p2, const KRPlane& p3, const KRPlane& p4,
                                         const KRPlane& p5, const KRPlane& p6) {
    // Each pair must hold opposite planes of the volume; the order within a pair is free, since
    // the two parameters are sorted below.
    const KRPlane* pairs[3][2] = {{&p1, &p2}, {&p3, &p4}, {&p5, &p6}};
    tNear = -kNoBound;
    tFar = kNoBound;
    for (const auto& pair : pairs) {
        KRVec3f hit;
        float ta = 0.0f;
        float tb = 0.0f;
        if (interLinePlane(hit, ta, line, *pair[0]) != kComputed ||
            interLinePlane(hit, tb, line, *pair[1]) != kComputed) {
            // A pair with a plane that gives no single crossing does not narrow the interval.
            continue;
        }
        tNear = std::max(tNear, std::min(ta, tb));
        tFar = std::min(tFar, std::max(ta, tb));
    }
    // There is no reset for an empty interval, so tNear can exceed tFar here, and the caller has
    // to compare them.
    pNear = line.pointAt(tNear);
    pFar = line.pointAt(tFar);
}

int KRBasicGeom::interLineTriangle(KRVec3f& pt, float& u, float& v, bool& inside, const KRLine& line, const KRVec3f& a,
                                   const KRVec3f& b, const KRVec3f& c) {
    const KRVec3f e1 = b - a;
    const KRVec3f e2 = c - a;
    const KRVec3f s = line.m_point - a;
    const KRVec3f pv = line.m_dir.cross(e2);
    const float det = e1.dot(pv);
    // Zero when the line runs parallel to the triangle's plane or the triangle has no area. Its
    // sign is not tested, so both sides of the triangle can be hit. pt, u and v stay unwritten
    // here.
    if (det == 0.0f) {
        inside = false;
        return kOutside;
    }
    // u and v are the weights of b and c, with 1 - u - v left for a. For a = (0,0,0), b = (4,0,0),
    // c = (0,4,0) and a line from (1,2,5) along (0,0,-1), det is 16, u = 4/16 and v = 8/16, so pt
    // = (1,2,0).
    u = s.dot(pv) / det;
    v = line.m_dir.dot(s.cross(e1)) / det;
    pt = a + e1 * u + e2 * v;
    inside = u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
    // kComputed only means that the plane was hit; inside tells whether the point lies in the
    // triangle, edges included.
    return kComputed;
}

int KRBasicGeom::projectPointOnTrianglePlane(KRVec3f& pt, float& u, float& v, bool& inside, const KRVec3f& p,
                                             const KRVec3f& a, const KRVec3f& b, const KRVec3f& c) {
    KRVec3f n = (b - a).cross(c - a);
    n.normalize();
    // A line through p along the plane's normal meets the plane at the perpendicular foot of p, on
    // whichever side p lies.
    return interLineTriangle(pt, u, v, inside, KRLine(p, n), a, b, c);
}
