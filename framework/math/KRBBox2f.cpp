/*
 * Measures a box and bounds the squared distance from a point to it. The two axes are independent,
 * so each is solved alone and the squares are added. Segment clipping goes to a template that
 * takes the number of axes, and only the entry parameter is passed on.
 */
#include "framework/math/KRBBox2f.h"

#include <cmath>

#include "framework/math/KRBBoxSegmentClip.h"

namespace {

// Squared distance by which c lies outside [lo, hi] (0 inside) and the
// distance from c to the farther of the two bounds.
struct AxisDistances {
    float outside2;
    float far;
};

// Against [0, 4], c = -2 gives outside2 = 4 and far = 6, while c = 1 gives 0 and 3.
AxisDistances axisDistances(float c, float lo, float hi) {
    const float dLo = c - lo;
    const float dHi = hi - c;
    if (dLo < 0.0f) {
        return {dLo * dLo, dHi};
    }
    if (dHi < 0.0f) {
        return {dHi * dHi, dLo};
    }
    return {0.0f, std::fmax(dLo, dHi)};
}

}  // namespace

float KRBBox2f::getMaxSize() const { return std::fmax(m_max.x - m_min.x, m_max.y - m_min.y); }

float KRBBox2f::getDiameter() const { return (m_max - m_min).length(); }

bool KRBBox2f::intersectSegment(const KRVec2f& a, const KRVec2f& b, float& tIn) const {
    const float lo[2] = {m_min.x, m_min.y};
    const float hi[2] = {m_max.x, m_max.y};
    const float pa[2] = {a.x, a.y};
    const float pb[2] = {b.x, b.y};
    float tOut = 0.0f;
    return krClipSegmentToBox<2>(lo, hi, pa, pb, tIn, tOut);
}

bool KRBBox2f::getNearestPointInBBoxMinMaxDistance2(const KRVec2f& p, float& dMin2, float& dMaxCorner2) const {
    if (isEmpty()) {
        return false;
    }
    const AxisDistances dx = axisDistances(p.x, m_min.x, m_max.x);
    const AxisDistances dy = axisDistances(p.y, m_min.y, m_max.y);
    dMin2 = dx.outside2 + dy.outside2;
    dMaxCorner2 = dx.far * dx.far + dy.far * dy.far;
    return true;
}

bool KRBBox2f::getMinMaxDistance2(const KRVec2f& p, float& dNear2, float& dFar2) const {
    if (isEmpty()) {
        return false;
    }
    float nearSum = 0.0f;
    float farSum = 0.0f;
    // Taking the nearer bound on each axis selects a corner, so a point inside still gets a
    // nonzero dNear2: with corners (0, 0) and (4, 4), p = (1, 2) gives 5 and 13.
    for (int k = 0; k < 2; ++k) {
        const float a = (p[k] - m_max[k]) * (p[k] - m_max[k]);
        const float b = (p[k] - m_min[k]) * (p[k] - m_min[k]);
        nearSum += a > b ? b : a;
        farSum += a > b ? a : b;
    }
    dNear2 = nearSum;
    dFar2 = farSum;
    return true;
}
