#pragma once

#include "framework/math/KRVec2f.h"

// Exact sign tests of plane geometry, for the classifications that must not
// depend on rounding (whether a grid point lies on, before or beyond an edge).
// The inputs are taken as exact values; the answer is the sign of the exact
// determinant, never that of a rounded one.
class KRExactGeomServer {
public:
    // 1 when c lies to the left of the line from a to b, -1 to the right,
    // 0 on it (also when a and b coincide, and for a coordinate that is not
    // finite).
    static int orient2d(double ax, double ay, double bx, double by, double cx, double cy);
    static int orient2d(const KRVec2f& a, const KRVec2f& b, const KRVec2f& c);
};
