#pragma once

#include "framework/math/KREigenPair.h"

// A 2x2 matrix of doubles, column-major: m[0] = a00, m[1] = a10,
// m[2] = a01, m[3] = a11. Used for UV Jacobians. Constructed without values
// it is the identity.
class KRMatrix2d {
public:
    double m[4] = {1.0, 0.0, 0.0, 1.0};

    constexpr KRMatrix2d() = default;
    constexpr KRMatrix2d(double a00, double a10, double a01, double a11) : m{a00, a10, a01, a11} {}

    // Closed-form eigen pairs of the symmetric matrix (m[1] and m[2] are both
    // read): pairs[0] the larger value, pairs[1] the smaller. The vectors are
    // not normalised; a (near) multiple of the identity gives the unit axes.
    void computeEigenPairs_sym(KREigenPair2d* pairs) const;
    // det = the determinant; inverts in place; false, the matrix unchanged,
    // when det is exactly 0.
    bool inverse(double& det);

    // These do nothing; pairs and out are not written.
    void symmetricComputeEigenPairs_Jacobi(KREigenPair2d* pairs, int maxSweeps, double tol) const;
    void computeEigenPairs_Power(KREigenPair2d* pairs, int iterations) const;
    void symmetricComputeEigenValues(double* out) const;
    void computeEigenPairs_GramSchmidt(KREigenPair2d* pairs, int iterations) const;

    static const KRMatrix2d m_identity;
};

inline constexpr KRMatrix2d KRMatrix2d::m_identity{};
