/*
 * Inverts a 2x2 float matrix in place and finds symmetric eigenvalues by handing a padded copy to
 * the 3x3 solver. The float overload runs the double one and rounds its results. The remaining
 * solvers have empty bodies.
 */
#include "framework/math/KRMatrix2f.h"

#include "framework/math/KRMatrix3f.h"

bool KRMatrix2f::inverse(double& det) {
    const float d = m[0] * m[3] - m[1] * m[2];
    det = d;
    if (d == 0.0f) {
        return false;
    }
    const float a00 = m[3] / d;
    const float a10 = float(-double(m[1]) / double(d));
    const float a01 = float(-double(m[2]) / double(d));
    const float a11 = m[0] / d;
    m[0] = a00;
    m[1] = a10;
    m[2] = a01;
    m[3] = a11;
    return true;
}

void KRMatrix2f::symmetricComputeEigenValuesD(double* out) const {
    KRMatrix3f s;
    // m[1] fills both off-diagonal places, and the zero padding adds an eigenvalue 0: a diagonal
    // of 3, -2 gives 0, -2, 3 up to rounding.
    const float values[9] = {m[0], m[1], 0.0f, m[1], m[3], 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i) {
        s.m[i] = values[i];
    }
    s.symmetricComputeEigenValuesD(out);
}

void KRMatrix2f::symmetricComputeEigenValuesD(float* out) const {
    double values[3];
    symmetricComputeEigenValuesD(values);
    for (int i = 0; i < 3; ++i) {
        out[i] = float(values[i]);
    }
}

void KRMatrix2f::symmetricComputeEigenPairs_Jacobi(KREigenPair2f*, int, double) const {}
void KRMatrix2f::computeEigenPairs_Power(KREigenPair2f*, int) const {}
void KRMatrix2f::symmetricComputeEigenValues(float*) const {}
void KRMatrix2f::computeEigenPairs_GramSchmidt(KREigenPair2f*, int) const {}
