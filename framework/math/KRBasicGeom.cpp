// Distances, and the free point helpers (spherisePoint, Cote, normal3Pts).
#include "framework/math/KRBasicGeom.h"

#include <algorithm>
#include <cmath>

namespace {

// For unit directions |d1 x d2| is the sine of the angle between the lines, so this is an angle of
// about 1e-5 radian.
constexpr float kParallelCross = 1e-5f;

// Nearest point of the segment ab to p, for the forms without a parameter:
// the ends when the foot falls outside, otherwise the foot along the
// zero-rule unit direction.
KRVec3f nearestOnSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b) {
    const KRVec3f d = b - a;
    // Only the sign of the dot products matters, so d need not be normalised yet. With a = b the
    // product is 0 and a is returned here, before any normalising.
    if ((p - a).dot(d) <= 0.0f) {
        return a;
    }
    if ((p - b).dot(d) >= 0.0f) {
        return b;
    }
    const KRVec3f u = KRBasicGeom::unitZeroRule(d);
    return a + u * u.dot(p - a);
}

// The same for the forms with a parameter; t is left unchanged when the
// direction is too short to normalise.
KRVec3f nearestOnSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, float& t) {
    KRVec3f d = b - a;
    if ((p - a).dot(d) <= 0.0f) {
        t = 0.0f;
        return a;
    }
    if ((p - b).dot(d) >= 0.0f) {
        t = 1.0f;
        return b;
    }
    // normalize() scales d in place, so along is a distance and dividing it by the former length
    // gives the fraction. With a = (0, 0, 0), b = (10, 0, 0), p = (3, 4, 0): along = 3, t = 0.3,
    // and the foot is (3, 0, 0).
    const float len = d.normalize();
    const float along = d.dot(p - a);
    if (len > 0.0f) {
        t = along / len;
    }
    return a + d * along;
}

KRVec2f nearestOnSegment(const KRVec2f& p, const KRVec2f& a, const KRVec2f& b, float& t) {
    const KRVec2f d = b - a;
    const float len2 = d.squaredLength();
    if (len2 == 0.0f) {
        // A point segment has no direction to project on.
        t = 0.0f;
        return a;
    }
    // Dividing by the squared length gives the fraction directly, without a square root. With a =
    // (0, 0), b = (4, 0), p = (6, 1): t = 24 / 16 = 1.5, which is clamped to 1 and returns b
    // itself rather than a rounded a + d.
    t = (p - a).dot(d) / len2;
    if (t > 1.0f) {
        t = 1.0f;
        return b;
    }
    if (t < 0.0f) {
        t = 0.0f;
        return a;
    }
    return a + d * t;
}

}  // namespace

float KRBasicGeom::distPointPoint(const KRVec3f& a, const KRVec3f& b) { return a.distance(b); }

float KRBasicGeom::distPointLine(const KRVec3f& p, const KRLine& line, KRVec3f& foot) {
    float t = 0.0f;
    return distPointLine(p, line, t, foot);
}

float KRBasicGeom::distPointLine(const KRVec3f& p, const KRLine& line, float& t, KRVec3f& foot) {
    const KRVec3f w = p - line.m_point;
    t = line.m_dir.dot(w);
    foot = line.m_point + line.m_dir * t;
    // w minus its part along the line is the perpendicular offset. Measuring it instead of p -
    // foot keeps the rounding of foot, which can be large when the line lies far from the origin,
    // out of the distance.
    return (w - line.m_dir * t).length();
}

float KRBasicGeom::distPointLine(const KRVec3f& p, const KRLine& line, float& t) {
    return std::sqrt(sqrDistPointLine(p, line, t));
}

double KRBasicGeom::distPointLine(const KRVec3d& p, const KRLine_d& line, double& t) {
    const KRVec3d w = p - line.m_point;
    t = line.m_dir.dot(w);
    return (w - line.m_dir * t).length();
}

float KRBasicGeom::sqrDistPointLine(const KRVec3f& p, const KRLine& line, KRVec3f& foot) {
    const KRVec3f w = p - line.m_point;
    const float t = line.m_dir.dot(w);
    foot = line.m_point + line.m_dir * t;
    return (w - line.m_dir * t).squaredLength();
}

float KRBasicGeom::sqrDistPointLine(const KRVec3f& p, const KRLine& line, float& t) {
    const KRVec3f w = p - line.m_point;
    t = line.m_dir.dot(w);
    return (w - line.m_dir * t).squaredLength();
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRSegment& seg, KRVec3f& nearest) {
    return distPointSegment(p, seg.m_a, seg.m_b, nearest);
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRSegment& seg) {
    return p.distance(nearestOnSegment(p, seg.m_a, seg.m_b));
}

double KRBasicGeom::distPointSegment(const KRVec3d& p, const KRSegment_d& seg) {
    const KRVec3d d = seg.m_b - seg.m_a;
    if ((p - seg.m_a).dot(d) <= 0.0) {
        return p.distance(seg.m_a);
    }
    if ((p - seg.m_b).dot(d) >= 0.0) {
        return p.distance(seg.m_b);
    }
    const KRVec3d u = unitZeroRule(d);
    return p.distance(seg.m_a + u * u.dot(p - seg.m_a));
}

float KRBasicGeom::sqrDistPointSegment(const KRVec3f& p, const KRSegment& seg, KRVec3f& nearest) {
    // nearest is written before the distance is measured, so it must not be the same object as p:
    // the result would then be 0. The other forms that output nearest from vector arguments follow
    // the same order.
    nearest = nearestOnSegment(p, seg.m_a, seg.m_b);
    return p.squaredDistance(nearest);
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, KRVec3f& nearest) {
    nearest = nearestOnSegment(p, a, b);
    return p.distance(nearest);
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRSegment& seg, float& t) {
    return p.distance(nearestOnSegment(p, seg.m_a, seg.m_b, t));
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRSegment& seg, float& t, KRVec3f& nearest) {
    return distPointSegment(p, seg.m_a, seg.m_b, t, nearest);
}

float KRBasicGeom::distPointSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, float& t, KRVec3f& nearest) {
    nearest = nearestOnSegment(p, a, b, t);
    return p.distance(nearest);
}

float KRBasicGeom::distPointSegment(const KRVec2f& p, const KRVec2f& a, const KRVec2f& b, KRVec2f& nearest) {
    float t = 0.0f;
    nearest = nearestOnSegment(p, a, b, t);
    return nearest.distance(p);
}

float KRBasicGeom::sqrDistPointSegment(const KRVec2f& p, const KRVec2f& a, const KRVec2f& b, KRVec2f& nearest) {
    float t = 0.0f;
    nearest = nearestOnSegment(p, a, b, t);
    return nearest.squaredDistance(p);
}

float KRBasicGeom::sqrDistPointSegment2D(float& t, KRVec2f& nearest, const float* a, const float* b, const float* p) {
    const KRVec2f pp(p[0], p[1]);
    nearest = nearestOnSegment(pp, KRVec2f(a[0], a[1]), KRVec2f(b[0], b[1]), t);
    return nearest.squaredDistance(pp);
}

float KRBasicGeom::distPointPlane(const KRVec3f& p, const KRPlane& plane) {
    // Dividing by the normal's length lets the plane carry a normal of any non-zero length.
    return std::fabs(plane.value(p)) / plane.m_normal.length();
}

float KRBasicGeom::distLineLine(const KRLine& line1, const KRLine& line2) {
    const KRVec3f n = line1.m_dir.cross(line2.m_dir);
    const KRVec3f w = line2.m_point - line1.m_point;
    const float nLen = n.length();
    if (nLen >= kParallelCross) {
        // n is perpendicular to both lines, so the part of any vector joining them that lies along
        // n is their distance. For the x axis and a line along y through (0, 0, 5): n = (0, 0, 1),
        // w = (0, 0, 5), distance 5.
        return std::fabs(w.dot(n)) / nLen;
    }
    // With nearly parallel directions n is too short to divide by. For a unit m_dir, |w x m_dir|
    // is the distance from line2's point to line1.
    return w.cross(line1.m_dir).length();
}

float KRBasicGeom::distLineLine(const KRLine& line1, const KRLine& line2, float& t1, float& t2) {
    bool parallel = false;
    return distLineLine(line1, line2, t1, t2, parallel);
}

float KRBasicGeom::distLineLine(const KRLine& line1, const KRLine& line2, float& t1, float& t2, bool& parallel) {
    const KRVec3f& d1 = line1.m_dir;
    const KRVec3f& d2 = line2.m_dir;
    const KRVec3f n = d1.cross(d2);
    const KRVec3f w = line2.m_point - line1.m_point;
    const float nLen = n.length();
    if (nLen >= kParallelCross) {
        const float dd = d1.dot(d2);
        const float e = dd * dd - 1.0f;
        // e is minus the squared sine of the angle, and in float it can be exactly 0 although the
        // cross product passed its test: at 1e-4 radian dd rounds to 1. Such lines fall through to
        // the parallel branch instead of dividing by 0.
        if (e != 0.0f) {
            const float u1 = d1.dot(w);
            const float u2 = d2.dot(w);
            // These solve the two conditions that the vector joining the closest points is
            // perpendicular to d1 and to d2. With d1 = (1, 0, 0), d2 = (0, 1, 0), w = (3, -2, 5):
            // dd = 0, e = -1, u1 = 3, u2 = -2, so t1 = 3, t2 = 2 and the distance is 5.
            t1 = (dd * u2 - u1) / e;
            t2 = (u2 - dd * u1) / e;
            parallel = false;
            return std::fabs(w.dot(n)) / nLen;
        }
    }
    // Parallel lines have no unique closest pair, so line2's own point is taken and projected on
    // line1.
    t2 = 0.0f;
    t1 = d1.dot(w);
    parallel = true;
    return w.cross(d1).length();
}

float KRBasicGeom::distLineSegment(const KRLine& line, const KRSegment& seg, float& tLine, float& tSeg) {
    bool parallel = false;
    return distLineSegment(line, seg, tLine, tSeg, parallel);
}

float KRBasicGeom::distLineSegment(const KRLine& line, const KRSegment& seg, float& tLine, float& tSeg,
                                   bool& parallel) {
    const KRVec3f d = seg.m_b - seg.m_a;
    const float len = d.length();
    // A zero-length segment gets a zero direction: the line-line distance then
    // takes its parallel branch and measures from m_a.
    const KRLine segLine(seg.m_a, unitZeroRule(d));
    float s = 0.0f;
    const float dist = distLineLine(line, segLine, tLine, s, parallel);
    // segLine has a unit direction, so s is a length and must be divided by len to become a
    // fraction of the segment.
    const float u = len > 0.0f ? s / len : 0.0f;
    if (u >= 0.0f && u <= 1.0f) {
        tSeg = u;
        return dist;
    }
    // The distance to the line has a single minimum along the segment's line, so when that lies
    // beyond an end, that end is the nearest point. tLine belonged to the point beyond and has to
    // be computed again. Line = x axis, segment (0, 2, 1) to (0, 5, 1): s = -2, u = -2/3, so m_a
    // is used, with tSeg = 0, tLine = 0 and distance sqrt(5).
    const KRVec3f& end = u < 0.0f ? seg.m_a : seg.m_b;
    tSeg = u < 0.0f ? 0.0f : 1.0f;
    tLine = line.m_dir.dot(end - line.m_point);
    return (end - line.m_point - line.m_dir * tLine).length();
}

float KRBasicGeom::distPointPointSet(const KRVec3f& p, const KRArray<KRVec3f>& points, int& index) {
    // The 0 returned here looks like an exact hit, so a caller that must tell them apart has to
    // test the array itself.
    if (points.empty()) {
        return 0.0f;
    }
    int best = 0;
    float bestDist = p.distance(points[0]);
    // Index lists are 32-bit: points beyond that range cannot be named.
    const long long count = std::min<long long>(points.size(), 2147483647LL);
    for (long long i = 1; i < count; ++i) {
        const float dist = p.distance(points[i]);
        // A NaN distance never wins this comparison, so a later NaN point is skipped; but if the
        // first distance is NaN nothing replaces it, and the result is NaN with index 0.
        if (dist < bestDist) {
            bestDist = dist;
            best = static_cast<int>(i);
        }
    }
    index = best;
    return bestDist;
}

void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius) { out = p * (radius / p.length()); }

void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius, float power) {
    // The absolute values keep pow defined for negative coordinates with a fractional power. With
    // p = (3, 4, 0), radius 10 and power 2: sum = 25, its root is 5, and out = (6, 8, 0).
    const float sum =
        std::pow(std::fabs(p.x), power) + std::pow(std::fabs(p.y), power) + std::pow(std::fabs(p.z), power);
    out = p * (radius / std::pow(sum, 1.0f / power));
}

void spherisePoint(KRVec3f& out, const KRVec3f& p, float radius, const KRVec3f& powers) {
    const double sum = std::pow(std::fabs(static_cast<double>(p.x)), static_cast<double>(powers.x)) +
                       std::pow(std::fabs(static_cast<double>(p.y)), static_cast<double>(powers.y)) +
                       std::pow(std::fabs(static_cast<double>(p.z)), static_cast<double>(powers.z));
    // Without the root, powers (2, 2, 2) do not reproduce the plain form: p = (3, 4, 0) with
    // radius 10 is scaled by 10 / 25 and gives (1.2, 1.6, 0).
    out = p * static_cast<float>(radius / sum);
}

float Cote(const KRVec3f& a, const KRVec3f& b, float length, float& halfAngle) {
    constexpr float kHalfPi = 1.5707964f;
    const double lengths = KRVec3d(a).length() * KRVec3d(b).length();
    if (lengths == 0.0) {
        halfAngle = 0.0f;
        return 0.0f;
    }
    const double c = KRVec3d(a).dot(KRVec3d(b)) / lengths;
    // Rounding can push the cosine slightly past -1 or 1, where acos gives NaN, so both ends are
    // settled before it is called.
    if (c <= -1.0) {
        halfAngle = kHalfPi;
        return 0.0f;
    }
    if (c >= 1.0) {
        halfAngle = 0.0f;
        return 0.0f;
    }
    halfAngle = static_cast<float>(std::acos(c) * 0.5);
    // From here on halfAngle keeps its computed value even when the result is 0. The second test
    // also bounds the division: past it the result cannot exceed about 100 times length. For
    // perpendicular vectors halfAngle is pi/4, its tangent 1, and the result is length.
    const float fromRight = halfAngle - kHalfPi;
    if (fromRight > -0.01f && fromRight < 0.01f) {
        return 0.0f;
    }
    const float tangent = std::tan(halfAngle);
    if (tangent > -0.01f && tangent < 0.01f) {
        return 0.0f;
    }
    return length / tangent;
}

void normal3Pts(KRVec3f& out, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c, bool normalizeEdges,
                bool normalizeResult) {
    KRVec3f e1 = b - a;
    KRVec3f e2 = c - b;
    if (normalizeEdges) {
        e1.normalize();
        e2.normalize();
    }
    // Without normalizeEdges b cancels out and the sum is c - a, up to rounding. With it, both
    // edges weigh the same: (0, 0, 0), (2, 0, 0), (2, 1, 0) give (1, 1, 0) instead of (2, 1, 0).
    // The edges are already local copies, so out may be one of the three points.
    out = e1 + e2;
    if (normalizeResult) {
        out.normalize();
    }
}

void normal3Pts(KRVec3f& out, const KRVec3f* points, int i, int j, int k, bool normalizeEdges, bool normalizeResult) {
    // The indices are used as given: the caller must keep them within points.
    normal3Pts(out, points[i], points[j], points[k], normalizeEdges, normalizeResult);
}
