#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"

// An axis-aligned 2D box of floats (UV and screen extents). Plain value type:
// the lowest corner then the highest corner.
//
// The box is empty exactly when it is not true that m_max.x >= m_min.x (a NaN
// x makes it empty). A new box is empty, with m_min = (0, 0) and
// m_max = (-1, 0). Only add, isEmpty and the two distance functions test
// emptiness; every other function uses the stored corners as they stand.
class KRBBox2f {
public:
    KRVec2f m_min{0.0f, 0.0f};
    KRVec2f m_max{-1.0f, 0.0f};

    constexpr KRBBox2f() = default;
    constexpr KRBBox2f(const KRVec2f& lo, const KRVec2f& hi) : m_min(lo), m_max(hi) {}

    constexpr bool isEmpty() const { return !(m_max.x >= m_min.x); }

    // ---- Growing ----

    // Grows to contain p; an empty box becomes the single point p.
    void add(const KRVec2f& p) {
        if (isEmpty()) {
            m_min = p;
            m_max = p;
            return;
        }
        growAxis(m_min.x, m_max.x, p.x);
        growAxis(m_min.y, m_max.y, p.y);
    }
    // Adds every point in order; an empty array leaves the box unchanged.
    void add(const KRArray<KRVec2f>& points) {
        for (const KRVec2f& p : points) {
            add(p);
        }
    }
    // An empty box becomes a copy of other (even an empty one); otherwise
    // other's two corners are added as points.
    void add(const KRBBox2f& other) {
        if (isEmpty()) {
            *this = other;
            return;
        }
        add(other.m_min);
        add(other.m_max);
    }

    // ---- Sizes ----

    // Largest of the two extents m_max - m_min.
    float getMaxSize() const;
    // Length of the diagonal.
    float getDiameter() const;

    // ---- Tests (bounds included) ----

    bool containsPoint(const KRVec2f& p) const {
        return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y;
    }
    // The same with the box grown by tol on every side.
    bool containsPoint(const KRVec2f& p, float tol) const {
        return m_min.x - tol <= p.x && p.x <= m_max.x + tol && m_min.y - tol <= p.y && p.y <= m_max.y + tol;
    }
    // The boxes overlap or touch.
    bool intersectBBox(const KRBBox2f& o) const {
        return o.m_max.x >= m_min.x && m_max.x >= o.m_min.x && o.m_max.y >= m_min.y && m_max.y >= o.m_min.y;
    }

    // Clips the segment a->b to the box, as KRBBox3f does on two axes. True
    // when part of it lies in the box (edges included), with tIn the
    // parameter of the entry point a + tIn (b - a); false, tIn untouched, when
    // the segment misses the box or an end point has a NaN coordinate.
    bool intersectSegment(const KRVec2f& a, const KRVec2f& b, float& tIn) const;

    // ---- Distance bounds (false, outputs untouched, for an empty box) ----

    // dMin2 = squared distance from p to the box (0 inside); dMaxCorner2 =
    // squared distance from p to the farthest corner.
    bool getNearestPointInBBoxMinMaxDistance2(const KRVec2f& p, float& dMin2, float& dMaxCorner2) const;
    // Squared distances from p to the nearest and to the farthest corner.
    bool getMinMaxDistance2(const KRVec2f& p, float& dNear2, float& dFar2) const;

private:
    static void growAxis(float& lo, float& hi, float v) {
        if (v < lo) {
            lo = v;
        } else if (v > hi) {
            hi = v;
        }
    }
};
