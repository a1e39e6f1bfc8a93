#pragma once

#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// A plane: the points x with m_normal . x + m_d = 0. The normal need not be
// of unit length; value(x) is then not a distance (each geometry function
// says whether it divides by the normal's length). Plain value.
class KRPlane {
public:
    KRVec3f m_normal;
    float m_d = 0.0f;

    constexpr KRPlane() = default;
    constexpr KRPlane(const KRVec3f& normal, float d) : m_normal(normal), m_d(d) {}

    // m_normal . x + m_d: zero on the plane, positive on the normal's side.
    constexpr float value(const KRVec3f& x) const { return m_normal.dot(x) + m_d; }
};

// The double-precision form of KRPlane.
class KRPlane_d {
public:
    KRVec3d m_normal;
    double m_d = 0.0;

    constexpr KRPlane_d() = default;
    constexpr KRPlane_d(const KRVec3d& normal, double d) : m_normal(normal), m_d(d) {}

    // m_normal . x + m_d.
    constexpr double value(const KRVec3d& x) const { return m_normal.dot(x) + m_d; }
};
