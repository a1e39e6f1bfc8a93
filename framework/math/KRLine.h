#pragma once

#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// An infinite line: the points m_point + t * m_dir, t being the line
// parameter. The geometry functions expect m_dir to be of unit length (they
// take t = m_dir . (p - m_point) as the parameter of the foot of p) unless
// they say they normalise it themselves. Plain value.
class KRLine {
public:
    KRVec3f m_point;
    KRVec3f m_dir;

    constexpr KRLine() = default;
    constexpr KRLine(const KRVec3f& point, const KRVec3f& dir) : m_point(point), m_dir(dir) {}

    // The point of parameter t.
    constexpr KRVec3f pointAt(float t) const { return m_point + m_dir * t; }
};

// The double-precision form of KRLine.
class KRLine_d {
public:
    KRVec3d m_point;
    KRVec3d m_dir;

    constexpr KRLine_d() = default;
    constexpr KRLine_d(const KRVec3d& point, const KRVec3d& dir) : m_point(point), m_dir(dir) {}

    // The point of parameter t.
    constexpr KRVec3d pointAt(double t) const { return m_point + m_dir * t; }
};
