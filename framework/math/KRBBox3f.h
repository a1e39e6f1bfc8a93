#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

// An axis-aligned 3D box of floats: the extent of meshes, faces, tree nodes
// and scenes. Plain value type: the lowest corner then the highest corner.
//
// The box is empty exactly when it is not true that m_max.x >= m_min.x (only
// x is consulted; a NaN x makes it empty). A new box is empty, with
// m_min = (0, 0, 0) and m_max = (-1, 0, 0); boxes are built by adding points
// to it. Only add (point, first point of an array, box), isEmpty and the two
// distance functions test emptiness; every other function uses the stored
// corners as they stand.
class KRBBox3f {
public:
    KRVec3f m_min{0.0f, 0.0f, 0.0f};
    KRVec3f m_max{-1.0f, 0.0f, 0.0f};

    constexpr KRBBox3f() = default;
    constexpr KRBBox3f(const KRVec3f& lo, const KRVec3f& hi) : m_min(lo), m_max(hi) {}

    constexpr bool isEmpty() const { return !(m_max.x >= m_min.x); }

    // ---- Growing ----

    // Grows to contain p; an empty box becomes the single point p.
    void add(const KRVec3f& p) {
        if (isEmpty()) {
            m_min = p;
            m_max = p;
            return;
        }
        addInitialized(p);
    }
    // Grows to contain p; the box must be non-empty (not tested).
    void addInitialized(const KRVec3f& p) {
        growAxis(m_min.x, m_max.x, p.x);
        growAxis(m_min.y, m_max.y, p.y);
        growAxis(m_min.z, m_max.z, p.z);
    }
    // Adds every point in order, testing emptiness for the first one only;
    // an empty array leaves the box unchanged.
    void add(const KRArray<KRVec3f>& points) { addPoints(points.data(), points.size()); }
    void add(const KRStaticArray<KRVec3f>& points) { addPoints(points.data(), points.size()); }
    void add(const KRStaticArray<const KRVec3f>& points) { addPoints(points.data(), points.size()); }
    // An empty box becomes a copy of other (even an empty one); otherwise it
    // grows by other's two corners, other not being tested.
    void add(const KRBBox3f& other) {
        if (isEmpty()) {
            *this = other;
            return;
        }
        addInitialized(other);
    }
    // Grows by other's two corners; neither box is tested.
    void addInitialized(const KRBBox3f& other) {
        addInitialized(other.m_min);
        addInitialized(other.m_max);
    }

    // ---- Sizes ----

    // Largest and smallest of the three extents m_max - m_min.
    float getMaxSize() const;
    float getMinSize() const;
    // Length of the diagonal.
    float getDiameter() const;

    // ---- Tests (bounds included) ----

    bool containsPoint(const KRVec3f& p) const {
        return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y && m_min.z <= p.z && p.z <= m_max.z;
    }
    // The same with the box grown by tol on every side.
    bool containsPoint(const KRVec3f& p, float tol) const {
        return m_min.x - tol <= p.x && p.x <= m_max.x + tol && m_min.y - tol <= p.y && p.y <= m_max.y + tol &&
               m_min.z - tol <= p.z && p.z <= m_max.z + tol;
    }
    // The boxes overlap or touch.
    bool intersectBBox(const KRBBox3f& o) const {
        return o.m_max.x >= m_min.x && m_max.x >= o.m_min.x && o.m_max.y >= m_min.y && m_max.y >= o.m_min.y &&
               o.m_max.z >= m_min.z && m_max.z >= o.m_min.z;
    }
    // The same with the gap allowed up to tol on every axis.
    bool intersectBBox(const KRBBox3f& o, float tol) const {
        return m_min.x <= o.m_max.x + tol && m_max.x >= o.m_min.x - tol && m_min.y <= o.m_max.y + tol &&
               m_max.y >= o.m_min.y - tol && m_min.z <= o.m_max.z + tol && m_max.z >= o.m_min.z - tol;
    }

    // ---- Segment clipping ----

    // Clips the segment a->b to the box. True when part of it lies in the box
    // (faces included); then the kept part runs from a + tIn (b - a) to
    // a + tOut (b - a). False, outputs untouched, when the segment misses the
    // box or an end point has a NaN coordinate.
    bool intersectSegment(const KRVec3f& a, const KRVec3f& b, float& tIn) const;
    bool intersectSegment(const KRVec3f& a, const KRVec3f& b, float& tIn, float& tOut) const;

    // ---- Distance bounds (false, outputs untouched, for an empty box) ----

    // dMin2 = squared distance from p to the box (0 inside). dMinMax2 = the
    // squared distance from p to the farthest point of the box face nearest
    // to p along the axis where that face and its opposite differ most: an
    // upper bound of the distance to the nearest point lying on the box.
    bool getNearestPointInBBoxMinMaxDistance2(const KRVec3f& p, float& dMin2, float& dMinMax2) const;
    // Squared distances from p to the nearest and to the farthest corner.
    bool getMinMaxDistance2(const KRVec3f& p, float& dNear2, float& dFar2) const;

private:
    // One comparison in the common case: on a non-empty box a value cannot
    // be both below the minimum and above the maximum.
    static void growAxis(float& lo, float& hi, float v) {
        if (v < lo) {
            lo = v;
        } else if (v > hi) {
            hi = v;
        }
    }
    void addPoints(const KRVec3f* points, long long count) {
        if (count <= 0) {
            return;
        }
        add(points[0]);
        for (long long i = 1; i < count; ++i) {
            addInitialized(points[i]);
        }
    }
};
