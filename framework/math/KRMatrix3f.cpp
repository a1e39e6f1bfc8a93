#include "framework/math/KRMatrix3f.h"

#include "framework/math/KRMatrixCode.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Squared lengths and angles inside this band count as zero.
constexpr float kSmall = 1e-5f;

// Orders three pairs by increasing key with strict comparisons, so that
// equal keys keep their index order.
template <typename Pair, typename Key>
void sortThree(Pair* pairs, Key key) {
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && key(pairs[j - 1]) > key(pairs[j]); --j) {
            std::swap(pairs[j - 1], pairs[j]);
        }
    }
}

// angle(from, to) in [0, pi]: 0 when either vector is zero.
float angleBetween(const KRVec3f& from, const KRVec3f& to) {
    const double p = double(from.length()) * double(to.length());
    if (p == 0.0) {
        return 0.0f;
    }
    const double c = double(to.dot(from)) / p;
    if (c <= -1.0) {
        return 3.1415927f;
    }
    if (c >= 1.0) {
        return 0.0f;
    }
    return float(std::acos(c));
}

bool withinSmall(float v) { return v > -kSmall && v < kSmall; }

template <typename T>
struct Vec3 {
    T v[3];
};

// M * x for the column-major m, in T.
template <typename T>
Vec3<T> times(const float* m, const Vec3<T>& x) {
    Vec3<T> r;
    for (int i = 0; i < 3; ++i) {
        r.v[i] = T(m[i]) * x.v[0] + T(m[3 + i]) * x.v[1] + T(m[6 + i]) * x.v[2];
    }
    return r;
}

template <typename T>
T dot(const Vec3<T>& a, const Vec3<T>& b) {
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// a -= k b.
template <typename T>
void subtractScaled(Vec3<T>& a, T k, const Vec3<T>& b) {
    for (int i = 0; i < 3; ++i) {
        a.v[i] -= k * b.v[i];
    }
}

// Unit length unless the squared length is within (-1e-5, 1e-5).
void normalizeIfLong(Vec3<double>& a) {
    const double sq = dot(a, a);
    if (sq > -1e-5 && sq < 1e-5) {
        return;
    }
    const double len = std::sqrt(sq);
    for (double& c : a.v) {
        c /= len;
    }
}

// (c . a) / (a . a), the coefficient of c's projection on a; 0 for a zero a,
// whose projection is nothing.
float projectionCoefficient(const KRVec3f& c, const KRVec3f& a) {
    const float aa = a.dot(a);
    return aa == 0.0f ? 0.0f : c.dot(a) / aa;
}

KRVec3f times(const float* m, const KRVec3f& x) {
    return KRVec3f(m[0] * x.x + m[3] * x.y + m[6] * x.z, m[1] * x.x + m[4] * x.y + m[7] * x.z,
                   m[2] * x.x + m[5] * x.y + m[8] * x.z);
}

// Closed-form eigenvalues of the symmetric matrix with diagonal a00, a11,
// a22 and upper triangle a01, a02, a12, in T. kThird is 2 pi / 3 and kCos
// the cosines of 0 and +-2 pi / 3 in T.
template <typename T>
void closedFormEigenValues(T a00, T a01, T a02, T a11, T a12, T a22, T* out, T kThird, T kCosThird) {
    const T tr = a00 + a11 + a22;
    const T s2 = a00 * a22 + a00 * a11 + a11 * a22 - a01 * a01 - a02 * a02 - a12 * a12;
    const T det = a00 * a11 * a22 + T(2) * a01 * a02 * a12 - a00 * a12 * a12 - a11 * a02 * a02 - a22 * a01 * a01;
    // Q is a sum of squares over 9 in exact arithmetic; rounding may push it
    // just below zero near a triple root.
    T q3 = tr * tr / T(9) - s2 / T(3);
    if (q3 < T(0)) {
        q3 = T(0);
    }
    const T r = tr * tr * tr / T(27) - tr * s2 / T(6) + det / T(2);
    const T mean = tr / T(3);
    if (q3 == T(0) && r == T(0)) {
        out[0] = out[1] = out[2] = mean;
        return;
    }
    const T sq = std::sqrt(q3);
    if (q3 * q3 * q3 <= r * r) {
        if (r < T(0)) {
            out[0] = T(-2) * sq + mean;
            out[1] = out[2] = sq + mean;
        } else {
            out[0] = out[1] = -sq + mean;
            out[2] = T(2) * sq + mean;
        }
        return;
    }
    const T x = r / (-q3 * sq);
    T c0 = T(1);
    T c1 = kCosThird;
    T c2 = kCosThird;
    if (x <= T(1)) {
        // Rounding can also put x just below -1, where the limit is phi = pi.
        const T phi = std::acos(x < T(-1) ? T(-1) : x);
        c0 = std::cos(phi / T(3));
        c1 = std::cos(phi / T(3) + kThird);
        c2 = std::cos(phi / T(3) - kThird);
    }
    out[0] = T(-2) * sq * c0 + mean;
    out[1] = T(-2) * sq * c1 + mean;
    out[2] = T(-2) * sq * c2 + mean;
    sortThree(out, [](T v) { return std::fabs(v); });
}

template <typename T>
void closedFormOf(const float* m, T* out, T kThird, T kCosThird) {
    closedFormEigenValues<T>(m[0], m[1], m[2], m[4], m[5], m[8], out, kThird, kCosThird);
}

}  // namespace

void KRMatrix3f::getValue(float& a00, float& a01, float& a02, float& a10, float& a11, float& a12, float& a20,
                          float& a21, float& a22) const {
    a00 = m[0];
    a01 = m[3];
    a02 = m[6];
    a10 = m[1];
    a11 = m[4];
    a12 = m[7];
    a20 = m[2];
    a21 = m[5];
    a22 = m[8];
}

void KRMatrix3f::setRotationAroundAxis(const KRVec3f& axis, float angle) {
    const float a[3] = {axis.x, axis.y, axis.z};
    float q[4];
    float r[16];
    KRMatrixCode::axisToQuaternionU(q, a, angle);
    KRMatrixCode::quaternionToMatrix(r, q);
    KRMatrixCode::copyMat4fToMat3f(m, r);
}

void KRMatrix3f::setRotationFromTo(const KRVec3f& from, const KRVec3f& to) {
    float angle = angleBetween(from, to);
    KRVec3f axis = from.cross(to);
    if (withinSmall(axis.squaredLength())) {
        const double len = double(axis.length());
        const double dot = double(from.dot(to));
        if (dot > 0.0) {
            // Nearly parallel. The arc cosine of a float cosine is too coarse
            // here (equal directions can come out 2e-4 apart), so the angle is
            // taken from the sine and cosine parts, and a measurable angle is
            // the small turn about the short cross product that carries from
            // onto to, not a half turn.
            const double small = std::atan2(len, dot);
            if (withinSmall(float(small)) || len == 0.0) {
                *this = s_identity;
                return;
            }
            axis = KRVec3f(float(axis.x / len), float(axis.y / len), float(axis.z / len));
            angle = float(small);
        } else if (withinSmall(angle)) {
            // Zero vectors.
            *this = s_identity;
            return;
        } else {
            from.findOrthogonalVector(axis);
            angle = 3.1415927f;
        }
    }
    setRotationAroundAxis(axis, angle);
}

KRVec3f KRMatrix3f::reorientDir(const KRVec3f& d, const KRVec3f& from, const KRVec3f& to) {
    const float angle = angleBetween(from, to);
    KRVec3f axis = from.cross(to);
    if (withinSmall(axis.squaredLength())) {
        axis = d.cross(to);
    }
    KRMatrix3f r;
    r.setRotationAroundAxis(axis, angle);
    return times(r.m, d);
}

bool KRMatrix3f::inverse() {
    double a[9];
    double inv[9];
    KRMatrixCode::copyMat3fToMat3d(a, m);
    if (!KRMatrixCode::inverseMatrix3x3(inv, a)) {
        return false;
    }
    KRMatrixCode::copyMat3dToMat3f(m, inv);
    return true;
}

KRMatrix3d KRMatrix3f::getMatrix3d() const {
    KRMatrix3d out;
    KRMatrixCode::copyMat3fToMat3d(out.m, m);
    out.m_matrixType = 6;
    return out;
}

void KRMatrix3f::symmetricComputeEigenPairs_Jacobi(KREigenPair3f* pairs, int maxSweeps, double tol) const {
    const double a00 = m[0], a11 = m[4], a22 = m[8];
    const double a01 = m[1], a02 = m[2], a12 = m[5];
    const double r0[3] = {a00, a01, a02};
    const double r1[3] = {a01, a11, a12};
    const double r2[3] = {a02, a12, a22};
    const double* rows[3] = {r0, r1, r2};
    double values[3];
    double vectors[3][3];
    int count = 0;
    // This solver stops at sm <= tol and treats g <= tol as negligible; the
    // kernel tests strictly below its tolerance, so it gets the next double.
    const double strictTol = std::nextafter(tol, std::numeric_limits<double>::infinity());
    KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(values, vectors, count, rows, true, maxSweeps, strictTol);
    for (int k = 0; k < 3; ++k) {
        pairs[k].vector = KRVec3f(float(vectors[k][0]), float(vectors[k][1]), float(vectors[k][2]));
        pairs[k].value = float(values[k]);
    }
}

void KRMatrix3f::computeEigenPairs_Power(KREigenPair3f* pairs, int iterations) const {
    KRVec3f x[3] = {KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)};
    for (int round = 0; round < iterations; ++round) {
        const KRVec3f a = times(m, x[0]);
        const KRVec3f b = times(m, x[1]);
        const KRVec3f c = times(m, x[2]);
        x[1] = b - a * projectionCoefficient(b, a);
        const KRVec3f cp = c - a * projectionCoefficient(c, a);
        x[2] = cp - x[1] * projectionCoefficient(cp, x[1]);
        x[0] = a;
        for (KRVec3f& v : x) {
            v.normalize();
        }
    }
    for (int k = 0; k < 3; ++k) {
        const float len = x[k].length();
        pairs[k].vector = x[k];
        pairs[k].value = withinSmall(len) ? 0.0f : times(m, x[k]).length() / len;
    }
    sortThree(pairs, [](const KREigenPair3f& p) { return p.value; });
}

void KRMatrix3f::computeEigenPairs_GramSchmidt(KREigenPair3f* pairs, int iterations) const {
    Vec3<double> x[3] = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
    for (int round = 0; round < iterations; ++round) {
        Vec3<double> y[3];
        for (int k = 0; k < 3; ++k) {
            y[k] = times(m, x[k]);
            for (int j = 0; j < k; ++j) {
                subtractScaled(y[k], dot(y[k], y[j]), y[j]);
            }
            normalizeIfLong(y[k]);
        }
        for (int k = 0; k < 3; ++k) {
            x[k] = y[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        const double sq = dot(x[k], x[k]);
        const Vec3<double> mx = times(m, x[k]);
        const double value = (sq > -1e-5 && sq < 1e-5) ? 0.0 : std::sqrt(dot(mx, mx) / sq);
        pairs[k].vector = KRVec3f(float(x[k].v[0]), float(x[k].v[1]), float(x[k].v[2]));
        pairs[k].value = float(value);
    }
    sortThree(pairs, [](const KREigenPair3f& p) { return p.value; });
}

void KRMatrix3f::symmetricComputeEigenValues(float* out) const {
    closedFormOf<float>(m, out, 2.0943952f, -0.50000006f);
}

void KRMatrix3f::symmetricComputeEigenValuesD(double* out) const {
    closedFormOf<double>(m, out, 2.0943951023931953, -0.4999999999999998);
}

void KRMatrix3f::symmetricComputeEigenValuesD(float* out) const {
    double values[3];
    symmetricComputeEigenValuesD(values);
    for (int i = 0; i < 3; ++i) {
        out[i] = float(values[i]);
    }
}
