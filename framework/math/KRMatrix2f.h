#pragma once

#include "framework/math/KREigenPair.h"

// A 2x2 matrix of floats, column-major: m[0] = a00, m[1] = a10,
// m[2] = a01, m[3] = a11. Used for UV Jacobians. Constructed without values
// it is the identity.
class KRMatrix2f {
public:
    float m[4] = {1.0f, 0.0f, 0.0f, 1.0f};

    constexpr KRMatrix2f() = default;
    constexpr KRMatrix2f(float a00, float a10, float a01, float a11) : m{a00, a10, a01, a11} {}

    // det = the determinant (computed in float); inverts in place; false,
    // the matrix unchanged, when det is exactly 0.
    bool inverse(double& det);
    // The eigenvalues of the symmetric matrix (m[1] read as both off-diagonal
    // entries) as the closed-form solver of KRMatrix3f gives them for the 3x3
    // matrix [[a00 a01 0] [a01 a11 0] [0 0 0]], in double: the two
    // eigenvalues and 0, sorted by increasing |value|. out holds three.
    void symmetricComputeEigenValuesD(double* out) const;
    // The same rounded to float.
    void symmetricComputeEigenValuesD(float* out) const;

    // These do nothing; pairs and out are not written.
    void symmetricComputeEigenPairs_Jacobi(KREigenPair2f* pairs, int maxSweeps, double tol) const;
    void computeEigenPairs_Power(KREigenPair2f* pairs, int iterations) const;
    void symmetricComputeEigenValues(float* out) const;
    void computeEigenPairs_GramSchmidt(KREigenPair2f* pairs, int iterations) const;

    static const KRMatrix2f m_identity;
};

inline constexpr KRMatrix2f KRMatrix2f::m_identity{};
