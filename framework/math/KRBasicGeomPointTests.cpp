// Centres of point sets and the point-in-shape tests.
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRBasicGeom.h"

#include <algorithm>

namespace {

KRVec3f boxCenter(const KRBBox3f& box) {
    return KRVec3f((box.m_min.x + box.m_max.x) * 0.5f, (box.m_min.y + box.m_max.y) * 0.5f,
                   (box.m_min.z + box.m_max.z) * 0.5f);
}

// The comparison runs in long long, so a count above int's range is compared in full.
bool validIndex(int i, long long count) { return i >= 0 && i < count; }

// Even-odd crossing count of a ray from pt towards +y; vertexAt(i) gives
// vertex i of count (x and y read).
template <typename VertexAt>
bool evenOddInside(const float* pt, long long count, VertexAt vertexAt) {
    // Returning here also keeps vertexAt from being asked for index -1 on an empty range.
    if (count < 2) {
        return false;
    }
    const float px = pt[0];
    const float py = pt[1];
    // Starting from the last vertex makes the first pass test the closing edge, so the polygon
    // need not repeat its first vertex.
    float prevX = vertexAt(count - 1)[0];
    float prevY = vertexAt(count - 1)[1];
    bool inside = false;
    for (long long i = 0; i < count; ++i) {
        const float curX = vertexAt(i)[0];
        const float curY = vertexAt(i)[1];
        // Exactly one end at or right of px, so curX != prevX below.
        if ((curX >= px) != (prevX >= px)) {
            // Height at which the edge meets the vertical line through pt. For the square (0,0),
            // (2,0), (2,2), (0,2) and pt (1,1), the bottom edge gives 0 and is not counted, the
            // top edge gives 2 and flips inside to true, and the two upright edges are skipped.
            const float y = prevY + (curY - prevY) * (px - prevX) / (curX - prevX);
            // An edge through pt itself counts as crossed. In the same square, (1,2) on the top
            // edge is therefore inside, while (1,0) on the bottom edge crosses both edges and is
            // outside.
            if (y >= py) {
                inside = !inside;
            }
        }
        prevX = curX;
        prevY = curY;
    }
    return inside;
}

// Takes the half-open range [first, last) of consecutive vertices; pt must point to two floats.
template <typename Vertex>
bool polygonRange(const float* pt, const Vertex* first, const Vertex* last) {
    if (first == nullptr || last == nullptr || last < first) {
        return false;
    }
    return evenOddInside(pt, last - first, [first](long long i) { return first[i]; });
}

// Here first and last bound the index list, not the points. The indices are used unchecked, so
// each must be valid for points.
template <typename Vertex>
bool polygonIndexed(const float* pt, const Vertex* points, const int* first, const int* last) {
    if (points == nullptr || first == nullptr || last == nullptr || last < first) {
        return false;
    }
    return evenOddInside(pt, last - first, [points, first](long long i) { return points[first[i]]; });
}

}  // namespace

KRVec3f KRBasicGeom::getBaryCenter(KRStaticArray<const KRVec3f> points) {
    KRVec3f sum;
    for (const KRVec3f& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

// Indices outside points are skipped and not counted, so they do not pull the mean towards zero. A
// repeated index weighs in each time: with two points, indices 0, 0, 9 give 2 * p0 / 2 = p0.
KRVec3f KRBasicGeom::getBaryCenter(KRStaticArray<const int> indices, KRStaticArray<const KRVec3f> points) {
    KRVec3f sum;
    long long count = 0;
    for (int i : indices) {
        if (validIndex(i, points.size())) {
            sum += points[i];
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

// Only the extremes matter, unlike in getBaryCenter: x values 0, 0 and 10 give 5 here, but about
// 3.33 as a mean.
KRVec3f KRBasicGeom::getBBoxCenter(KRStaticArray<const KRVec3f> points) {
    KRBBox3f box;
    for (const KRVec3f& p : points) {
        box.add(p);
    }
    return boxCenter(box);
}

KRVec3f KRBasicGeom::getBBoxCenter(KRStaticArray<const int> indices, KRStaticArray<const KRVec3f> points) {
    KRBBox3f box;
    for (int i : indices) {
        if (validIndex(i, points.size())) {
            box.add(points[i]);
        }
    }
    return boxCenter(box);
}

// Measures the distance from p to the nearest point of the segment, in double. With ends (0,0,0)
// and (4,0,0) and p (5,0,0), s / len2 is 20 / 16 = 1.25, clamped to 1, so the distance is 1 and
// the test passes for tol of 1 or more.
bool KRBasicGeom::pointOnSegment(const KRVec3f& p, const KRSegment& seg, float tol) {
    const KRVec3d a(seg.m_a);
    const KRVec3d d = KRVec3d(seg.m_b) - a;
    const KRVec3d w = KRVec3d(p) - a;
    const double s = w.dot(d);
    const double len2 = d.squaredLength();
    double t = 0.0;
    // A segment of zero length keeps t at 0, which avoids the division and measures the distance
    // to m_a.
    if (len2 > 0.0) {
        t = std::min(1.0, std::max(0.0, s / len2));
    }
    return (w - d * t).length() <= static_cast<double>(tol);
}

// Both bounds are strict, so a tol of 0 accepts nothing, not even a value of exactly 0;
// pointOnSegment does accept its bound.
bool KRBasicGeom::pointOnPlane(const KRVec3f& p, const KRPlane& plane, float tol) {
    const float v = plane.value(p);
    return v > -tol && v < tol;
}

// Height above the triangle's plane is not tested here: the answer rests on the projection's
// status and its inside flag.
bool KRBasicGeom::pointInTriangle(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c) {
    KRVec3f projected;
    float u = 0.0f;
    float v = 0.0f;
    bool inside = false;
    return projectPointOnTrianglePlane(projected, u, v, inside, p, a, b, c) == kComputed && inside;
}

// The z of the vertices is ignored, so the polygon is tested as seen along the z axis.
bool KRBasicGeom::pointIn2DPolygon(const float* pt, const KRVec3f* first, const KRVec3f* last) {
    return polygonRange(pt, first, last);
}

bool KRBasicGeom::pointIn2DPolygon(const float* pt, const KRVec3f* points, const int* first, const int* last) {
    return polygonIndexed(pt, points, first, last);
}

bool KRBasicGeom::pointIn2DPolygon(const float* pt, const KRVec2f* first, const KRVec2f* last) {
    return polygonRange(pt, first, last);
}

bool KRBasicGeom::pointIn2DPolygon(const float* pt, const KRVec2f* points, const int* first, const int* last) {
    return polygonIndexed(pt, points, first, last);
}

// Solves p = a + u * (b - a) + v * (c - a). For a (0,0), b (4,0), c (0,4) and p (1,2), det is 16,
// u is 4 / 16 = 0.25 and v is 8 / 16 = 0.5; their sum 0.75 puts p inside. Either winding works,
// because det and both numerators change sign together. Points on the edges count as inside, and u
// and v are set for outside points too.
bool KRBasicGeom::pointIn2DTriangle(float& u, float& v, const KRVec2f& p, const KRVec2f& a, const KRVec2f& b,
                                    const KRVec2f& c) {
    const float det = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (det == 0.0f) {
        u = 0.0f;
        v = 0.0f;
        return false;
    }
    const float uNum = (c.y - a.y) * (p.x - a.x) - (c.x - a.x) * (p.y - a.y);
    const float vNum = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
    u = static_cast<float>(static_cast<double>(uNum) / static_cast<double>(det));
    v = static_cast<float>(static_cast<double>(vNum) / static_cast<double>(det));
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}
