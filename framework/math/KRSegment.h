#pragma once

#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// A segment from m_a (parameter 0) to m_b (parameter 1). Plain value.
class KRSegment {
public:
    KRVec3f m_a;
    KRVec3f m_b;

    constexpr KRSegment() = default;
    constexpr KRSegment(const KRVec3f& a, const KRVec3f& b) : m_a(a), m_b(b) {}
};

// The double-precision form of KRSegment.
class KRSegment_d {
public:
    KRVec3d m_a;
    KRVec3d m_b;

    constexpr KRSegment_d() = default;
    constexpr KRSegment_d(const KRVec3d& a, const KRVec3d& b) : m_a(a), m_b(b) {}
};
