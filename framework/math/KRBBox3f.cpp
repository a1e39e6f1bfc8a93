#include "framework/math/KRBBox3f.h"

#include <cmath>

#include "framework/math/KRBBoxSegmentClip.h"

namespace {

// Per-axis contributions to the distance bounds of a point against [lo, hi]:
// near is the distance to the face the point is nearest to on this axis,
// far the distance to the opposite face, outside2 the squared distance by
// which the point lies outside the slab (0 inside).
struct AxisDistances {
    float near;
    float far;
    float outside2;
};

AxisDistances axisDistances(float c, float lo, float hi) {
    const float dLo = c - lo;
    const float dHi = hi - c;
    if (dLo < 0.0f) {
        return {-dLo, dHi, dLo * dLo};
    }
    if (dHi < 0.0f) {
        return {-dHi, dLo, dHi * dHi};
    }
    return {std::fmin(dLo, dHi), std::fmax(dLo, dHi), 0.0f};
}

}  // namespace

float KRBBox3f::getMaxSize() const {
    const KRVec3f d = m_max - m_min;
    return std::fmax(d.x, std::fmax(d.y, d.z));
}

float KRBBox3f::getMinSize() const {
    const KRVec3f d = m_max - m_min;
    return std::fmin(d.x, std::fmin(d.y, d.z));
}

float KRBBox3f::getDiameter() const { return (m_max - m_min).length(); }

bool KRBBox3f::intersectSegment(const KRVec3f& a, const KRVec3f& b, float& tIn) const {
    float tOut = 0.0f;
    return intersectSegment(a, b, tIn, tOut);
}

bool KRBBox3f::intersectSegment(const KRVec3f& a, const KRVec3f& b, float& tIn, float& tOut) const {
    const float lo[3] = {m_min.x, m_min.y, m_min.z};
    const float hi[3] = {m_max.x, m_max.y, m_max.z};
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    return krClipSegmentToBox<3>(lo, hi, pa, pb, tIn, tOut);
}

bool KRBBox3f::getNearestPointInBBoxMinMaxDistance2(const KRVec3f& p, float& dMin2, float& dMinMax2) const {
    if (isEmpty()) {
        return false;
    }
    const AxisDistances d[3] = {axisDistances(p.x, m_min.x, m_max.x), axisDistances(p.y, m_min.y, m_max.y),
                                axisDistances(p.z, m_min.z, m_max.z)};
    // The face nearest on the axis where near and far differ most; ties go
    // to the earlier axis.
    int k = 0;
    for (int i = 1; i < 3; ++i) {
        if (d[i].far - d[i].near > d[k].far - d[k].near) {
            k = i;
        }
    }
    float minMax2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        minMax2 += i == k ? d[i].near * d[i].near : d[i].far * d[i].far;
    }
    dMin2 = d[0].outside2 + d[1].outside2 + d[2].outside2;
    dMinMax2 = minMax2;
    return true;
}

bool KRBBox3f::getMinMaxDistance2(const KRVec3f& p, float& dNear2, float& dFar2) const {
    if (isEmpty()) {
        return false;
    }
    float nearSum = 0.0f;
    float farSum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float a = (p[k] - m_max[k]) * (p[k] - m_max[k]);
        const float b = (p[k] - m_min[k]) * (p[k] - m_min[k]);
        nearSum += a > b ? b : a;
        farSum += a > b ? a : b;
    }
    dNear2 = nearSum;
    dFar2 = farSum;
    return true;
}
