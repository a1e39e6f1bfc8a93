#pragma once

#include "framework/math/KREigenPair.h"

// A symmetric 3x3 matrix of doubles kept as its upper triangle, row by row.
// Constructed without values it is the zero matrix.
class KRSymMatrix3d {
public:
    double xx = 0.0;
    double xy = 0.0;
    double xz = 0.0;
    double yy = 0.0;
    double yz = 0.0;
    double zz = 0.0;

    constexpr KRSymMatrix3d() = default;
    constexpr KRSymMatrix3d(double vxx, double vxy, double vxz, double vyy, double vyz, double vzz)
        : xx(vxx), xy(vxy), xz(vxz), yy(vyy), yz(vyz), zz(vzz) {}

    // Eigen pairs by cyclic Jacobi rotations into pairs[0..2]. With sort the
    // pairs come by increasing |value| (ties keep index order); without it
    // pair k is the final diagonal value k and its vector. Sweeps stop after
    // maxSweeps (none when < 1: the diagonal and the unit axes) or once the
    // off-diagonal sum is below tol. Allocates nothing.
    void computeEigenPairs_Jacobi(KREigenPair3d* pairs, bool sort, int maxSweeps, double tol) const;

    // The inverse into out and ok = true; ok = false and out untouched when
    // the determinant is exactly 0 or not finite.
    void getInverse2(KRSymMatrix3d& out, bool& ok) const;

    static const KRSymMatrix3d s_identity;
    static const KRSymMatrix3d s_zero;
};

inline constexpr KRSymMatrix3d KRSymMatrix3d::s_identity{1.0, 0.0, 0.0, 1.0, 0.0, 1.0};
inline constexpr KRSymMatrix3d KRSymMatrix3d::s_zero{};
