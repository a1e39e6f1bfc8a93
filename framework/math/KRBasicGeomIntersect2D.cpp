// Intersections of lines and segments in the plane, and of segments with
// axis-parallel lines, axis-parallel segments and rectangles.
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRBasicGeom.h"

#include <algorithm>

namespace {

constexpr float kParallelCross = 1e-5f;

bool inWindow(float x, float eps) { return x > -eps && x < eps; }

float cross2(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

// Orientation of r relative to the directed line pq (z of (q - p) x (r - p)).
float orient(const float* p, const float* q, const float* r) {
    return cross2(q[0] - p[0], q[1] - p[1], r[0] - p[0], r[1] - p[1]);
}

bool straddle(float o1, float o2) { return (o1 >= 0.0f && o2 <= 0.0f) || (o2 >= 0.0f && o1 <= 0.0f); }

// Whether the axis ranges of the segments ab and cd overlap (touching
// included). For four points on one line this is exactly whether the
// segments share a point.
bool boxesOverlap(const float* a, const float* b, const float* c, const float* d) {
    for (int k = 0; k < 2; ++k) {
        const float lo1 = std::min(a[k], b[k]);
        const float hi1 = std::max(a[k], b[k]);
        const float lo2 = std::min(c[k], d[k]);
        const float hi2 = std::max(c[k], d[k]);
        if (hi1 < lo2 || hi2 < lo1) {
            return false;
        }
    }
    return true;
}

bool between(float v, float e0, float e1) { return (v >= e0 && v <= e1) || (v >= e1 && v <= e0); }

// Crossing of the segment ab with the axis line u = value, where u is
// coordinate k and w the other one; writes the crossing's w.
int segmentAxisLine(const float* a, const float* b, int k, float value, float& crossing) {
    const int other = 1 - k;
    if (b[k] == a[k]) {
        return value == a[k] ? KRBasicGeom::kCoincident : KRBasicGeom::kOutside;
    }
    if (!between(value, a[k], b[k])) {
        return KRBasicGeom::kOutside;
    }
    crossing = a[other] + (value - a[k]) * (b[other] - a[other]) / (b[k] - a[k]);
    return KRBasicGeom::kComputed;
}

int segmentAxisSegment(const float* a, const float* b, int k, float value, float lo, float hi, float& crossing) {
    const int code = segmentAxisLine(a, b, k, value, crossing);
    if (code != KRBasicGeom::kComputed) {
        return code;
    }
    return crossing >= lo && crossing <= hi ? KRBasicGeom::kComputed : KRBasicGeom::kOutside;
}

}  // namespace

int KRBasicGeom::inter2dLineLine(float* pt, float& t1, float& t2, const float* p1, const float* d1, const float* p2,
                                 const float* d2) {
    const float cr = cross2(d1[0], d1[1], d2[0], d2[1]);
    if (inWindow(cr, kParallelCross)) {
        return kParallel;
    }
    const float wx = p2[0] - p1[0];
    const float wy = p2[1] - p1[1];
    t1 = cross2(wx, wy, d2[0], d2[1]) / cr;
    t2 = cross2(wx, wy, d1[0], d1[1]) / cr;
    pt[0] = p1[0] + t1 * d1[0];
    pt[1] = p1[1] + t1 * d1[1];
    return kComputed;
}

int KRBasicGeom::inter2dSegmentSegment(const float* a, const float* b, const float* c, const float* d) {
    const float o1 = orient(a, b, c);
    const float o2 = orient(a, b, d);
    if (!straddle(o1, o2)) {
        return kOutside;
    }
    const float o3 = orient(c, d, a);
    const float o4 = orient(c, d, b);
    if (!straddle(o3, o4)) {
        return kOutside;
    }
    // All four points on one line (a point segment lying on the other's
    // line included): the side tests say nothing, the extents decide.
    if ((o1 == 0.0f && o2 == 0.0f) || (o3 == 0.0f && o4 == 0.0f)) {
        return boxesOverlap(a, b, c, d) ? kComputed : kOutside;
    }
    return kComputed;
}

int KRBasicGeom::inter2dSegmentSegment(float* pt, float& t1, float& t2, const float* a, const float* b, const float* c,
                                       const float* d) {
    KRVec2f e1(b[0] - a[0], b[1] - a[1]);
    KRVec2f e2(d[0] - c[0], d[1] - c[1]);
    const float len1 = e1.normalize();
    const float len2 = e2.normalize();
    const float cr = e1.cross(e2);
    // A segment too short to normalise keeps its tiny direction, so cr falls
    // in the window and len1, len2 are never divided by when near 0.
    if (inWindow(cr, kParallelCross)) {
        return kParallel;
    }
    const KRVec2f w(c[0] - a[0], c[1] - a[1]);
    const float s1 = w.cross(e2) / cr;
    const float s2 = w.cross(e1) / cr;
    pt[0] = a[0] + s1 * e1.x;
    pt[1] = a[1] + s1 * e1.y;
    t1 = s1 / len1;
    t2 = s2 / len2;
    return t1 >= 0.0f && t1 <= 1.0f && t2 >= 0.0f && t2 <= 1.0f ? kComputed : kOutside;
}

int KRBasicGeom::inter2dSegmentVerticalLine(const float* a, const float* b, float x, float& y) {
    return segmentAxisLine(a, b, 0, x, y);
}

int KRBasicGeom::inter2dSegmentHorizontalLine(const float* a, const float* b, float y, float& x) {
    return segmentAxisLine(a, b, 1, y, x);
}

int KRBasicGeom::inter2dSegmentVerticalSegment(const float* a, const float* b, float x, float yMin, float yMax,
                                               float& y) {
    return segmentAxisSegment(a, b, 0, x, yMin, yMax, y);
}

int KRBasicGeom::inter2dSegmentHorizontalSegment(const float* a, const float* b, float y, float xMin, float xMax,
                                                 float& x) {
    return segmentAxisSegment(a, b, 1, y, xMin, xMax, x);
}

int KRBasicGeom::inter2dSegmentBBox(const float* a, const float* b, const KRBBox3f& box, bool& aInside, bool& bInside) {
    const float lo[2] = {box.m_min.x, box.m_min.y};
    const float hi[2] = {box.m_max.x, box.m_max.y};
    const auto inRect = [&lo, &hi](const float* p) {
        return p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1];
    };
    aInside = inRect(a);
    bInside = inRect(b);
    if (aInside != bInside) {
        return kComputed;
    }
    for (int k = 0; k < 2; ++k) {
        if ((a[k] < lo[k] && b[k] < lo[k]) || (a[k] > hi[k] && b[k] > hi[k])) {
            return kOutside;
        }
    }
    // Each side of the rectangle as an axis segment: k is the axis the side
    // is orthogonal to.
    for (int k = 0; k < 2; ++k) {
        if (b[k] == a[k]) {
            continue;
        }
        const int other = 1 - k;
        for (const float value : {lo[k], hi[k]}) {
            float crossing = 0.0f;
            if (segmentAxisSegment(a, b, k, value, lo[other], hi[other], crossing) == kComputed) {
                return kComputed;
            }
        }
    }
    return kOutside;
}
