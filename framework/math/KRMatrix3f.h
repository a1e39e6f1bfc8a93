#pragma once

#include "framework/math/KREigenPair.h"
#include "framework/math/KRMatrix3d.h"
#include "framework/math/KRVec3f.h"

// A 3x3 matrix of floats: rotations about an axis or between two directions,
// inverse and eigen solvers. Column-major: row r, column c at m[3c + r].
// m_matrixType is carried along but no operation sets or reads it.
// Constructed without values it is the identity with type 0.
class KRMatrix3f {
public:
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    int m_matrixType = 0;

    // The nine values row by row: a00, a01, a02, a10, ... a22.
    void getValue(float& a00, float& a01, float& a02, float& a10, float& a11, float& a12, float& a20, float& a21,
                  float& a22) const;
    // Does nothing: the type field is not maintained.
    void updateMatrixType() {}

    // Rotation by angle (radians, right-handed) about axis, which need not
    // be unit; an axis shorter than 1e-7 gives the identity.
    void setRotationAroundAxis(const KRVec3f& axis, float angle);
    // Rotation turning the direction from onto the direction to. Equal
    // directions and zero vectors give the identity; opposite directions a
    // half turn about from.findOrthogonalVector().
    void setRotationFromTo(const KRVec3f& from, const KRVec3f& to);
    // d rotated by angle(from, to) about from x to (about d x to when from
    // and to are nearly parallel or opposite).
    static KRVec3f reorientDir(const KRVec3f& d, const KRVec3f& from, const KRVec3f& to);

    // Inverts in place (Gauss-Jordan in double, partial pivoting); false,
    // the matrix unchanged, when a pivot is exactly 0.
    bool inverse();
    // The nine values widened to double, type 6.
    KRMatrix3d getMatrix3d() const;

    // Eigen pairs of the symmetric matrix (off-diagonal read from m[1],
    // m[2], m[5]) by cyclic Jacobi rotations in double, into pairs[0..2],
    // sorted by increasing |value| (ties keep index order). Sweeps stop
    // after maxSweeps (none when < 1) or once the off-diagonal sum is <= tol.
    void symmetricComputeEigenPairs_Jacobi(KREigenPair3f* pairs, int maxSweeps, double tol) const;
    // Eigen pairs by orthogonal iteration from the unit axes, `iterations`
    // rounds (none when <= 0), in float. Values are magnitudes |M x| / |x|;
    // pairs sorted by increasing value.
    void computeEigenPairs_Power(KREigenPair3f* pairs, int iterations) const;
    // The same with Gram-Schmidt orthonormalisation, in double.
    void computeEigenPairs_GramSchmidt(KREigenPair3f* pairs, int iterations) const;
    // The three eigenvalues of the symmetric matrix in closed form into
    // out[0..2]: distinct values sorted by increasing |value|; a repeated
    // root gives (single, double, double) when the single one is the smaller
    // and (double, double, single) otherwise. In float.
    void symmetricComputeEigenValues(float* out) const;
    // The same in double.
    void symmetricComputeEigenValuesD(double* out) const;
    // The same in double, rounded to float.
    void symmetricComputeEigenValuesD(float* out) const;

    static const KRMatrix3f s_identity;
};

inline constexpr KRMatrix3f KRMatrix3f::s_identity{};
