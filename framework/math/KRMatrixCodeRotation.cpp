/*
 * Implements quaternion algebra, rotation conversions, interpolation, matrix factoring, symmetric
 * 3x3 eigenvalue solving and table-based square roots. Quaternions are stored as (w, x, y, z) and
 * 4x4 matrices column by column, so m[1] is R(1,0) and the translation sits in elements 12 to 14.
 * Most public float and double overloads forward to one shared template in the unnamed namespace,
 * which does much of its intermediate arithmetic in double and narrows on output. Conversions
 * chain where that is simpler: quaternion to Euler angles goes through a matrix. The root
 * functions share one lookup table, reached through a static pointer that is filled on first use.
 */
#include "framework/math/KRMatrixCode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// The rotation half of the kernel: quaternions, conversions between
// axis-angle, quaternion, matrix and Euler angles, interpolation, the
// decomposition, the symmetric 3x3 eigen solvers and the fast roots.

namespace {

constexpr double kPi = 3.141592653589793;
// Axes shorter than this give the identity rotation.
constexpr double kMinAxisLength = 1e-7;
// Linear parts with a smaller |determinant| are not factored.
constexpr double kMinFactorDet = 1e-12;

// Keeps arguments of asin and acos inside their domain, where rounding may have pushed them
// slightly out: 1.0000001 becomes 1 instead of producing NaN.
double clampUnit(double v) {
    // Written so that NaN passes through unchanged.
    if (v > 1.0) {
        return 1.0;
    }
    if (v < -1.0) {
        return -1.0;
    }
    return v;
}

template <typename T>
T dot4(const T* a, const T* b) {
    return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3];
}

// Product a * b, which is not commutative. The second operand comes by value so that a caller can
// pass a conjugate without building a temporary, and the first is copied to locals, so out may be
// the same array as either operand.
template <typename T>
void hamilton(T* out, const T* a, T w2, T x2, T y2, T z2) {
    const T w1 = a[0], x1 = a[1], y1 = a[2], z1 = a[3];
    out[0] = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    out[1] = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
    out[2] = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
    out[3] = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
}

// Conjugate divided by the squared length, which is right for any non-zero length: (2, 0, 0, 0)
// has n = 4 and gives (0.5, 0, 0, 0). A zero quaternion has no inverse and yields all zeros rather
// than a division by zero.
template <typename T>
void inverseQuaternionT(T* out, const T* q) {
    const T n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (n == T(0)) {
        std::fill(out, out + 4, T(0));
        return;
    }
    const T w = q[0] / n, x = -q[1] / n, y = -q[2] / n, z = -q[3] / n;
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

// Expands q * v * conjugate(q) to (w^2 - |u|^2) v + 2 (u.v) u + 2w (u x v), where u is (x, y, z).
// A quarter turn about z has w = z = 0.7071, so k1 = 0 and k3 = 1.4142, and (1, 0, 0) becomes (0,
// 1, 0). There is no division by the length, so a non-unit q also scales v by its squared length.
template <typename T>
void applyQuatOnT(T* out, const T* q, const T* v) {
    const T w = q[0], x = q[1], y = q[2], z = q[3];
    const T vx = v[0], vy = v[1], vz = v[2];
    const T k1 = w * w - (x * x + y * y + z * z);
    const T k2 = T(2) * (x * vx + y * vy + z * vz);
    const T k3 = T(2) * w;
    out[0] = k1 * vx + k2 * x + k3 * (y * vz - z * vy);
    out[1] = k1 * vy + k2 * y + k3 * (z * vx - x * vz);
    out[2] = k1 * vz + k2 * z + k3 * (x * vy - y * vx);
}

// The axis must already have unit length, since it is only multiplied by the sine of the half
// angle; any other length gives a non-unit quaternion. The angle is in radians.
template <typename T>
void axisToQuaternionT(T* out, const T* axis, T angle) {
    const double half = double(angle) * 0.5;
    const T k = T(std::sin(half));
    const T w = T(std::cos(half));
    const T x = axis[0] * k, y = axis[1] * k, z = axis[2] * k;
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

template <typename T>
void axisToQuaternionUT(T* out, const T* axis, T angle) {
    const T len = std::sqrt((axis[0] * axis[0] + axis[1] * axis[1]) + axis[2] * axis[2]);
    if (double(len) < kMinAxisLength) {
        out[0] = T(1);
        out[1] = out[2] = out[3] = T(0);
        return;
    }
    const double half = double(angle) * 0.5;
    // Dividing the sine by the length normalises the axis in the same multiplication, so an axis
    // of (0, 0, 2) gives the same quaternion as (0, 0, 1).
    const T k = T(std::sin(half)) / len;
    const T w = T(std::cos(half));
    const T x = axis[0] * k, y = axis[1] * k, z = axis[2] * k;
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

template <typename T>
void quaternionToAxisT(T* axis, T* angle, const T* q) {
    const T n = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // With no vector part there is no direction to recover, so both angle and axis are reported as
    // zero. Callers must not expect a unit axis in this case.
    if (n == T(0)) {
        angle[0] = T(0);
        axis[0] = axis[1] = axis[2] = T(0);
        return;
    }
    // Reads the angle from w alone, so q must have unit length. The result lies between 0 and 2
    // pi, and q and -q give opposite axes with angles that add up to 2 pi, which is the same
    // rotation.
    const T a = T(2) * std::acos(q[0]);
    const T x = q[1] / n, y = q[2] / n, z = q[3] / n;
    angle[0] = a;
    axis[0] = x;
    axis[1] = y;
    axis[2] = z;
}

// Rotation matrix of (w, x, y, z): products of two components in the element
// type, sums in double. The diagonal is 2(x^2 + w^2) - 1 rather than
// 1 - 2(y^2 + z^2); both agree for a unit quaternion only, and callers have
// always received the former for the others.
template <typename T>
void quaternionToMatrixT(T* out, const T* q) {
    const T w = q[0], x = q[1], y = q[2], z = q[3];
    const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const double xy = x * y, xz = x * z, yz = y * z;
    const double wx = w * x, wy = w * y, wz = w * z;
    // For a quarter turn about z, ww = zz = wz = 0.5: the first two diagonal elements become 0,
    // the third 1, out[1] becomes 1 and out[4] becomes -1. Negating q changes none of the
    // products, so q and -q give the same matrix.
    out[0] = T(2.0 * (xx + ww) - 1.0);
    out[1] = T(2.0 * (wz + xy));
    out[2] = T(2.0 * (xz - wy));
    out[4] = T(2.0 * (xy - wz));
    out[5] = T(2.0 * (yy + ww) - 1.0);
    out[6] = T(2.0 * (wx + yz));
    out[8] = T(2.0 * (wy + xz));
    out[9] = T(2.0 * (yz - wx));
    out[10] = T(2.0 * (zz + ww) - 1.0);
    out[3] = out[7] = out[11] = T(0);
    out[12] = out[13] = out[14] = T(0);
    out[15] = T(1);
}

// A half turn has w = 0 and R = 2 a a^T - I: the chosen diagonal element
// gives one axis component (R(i,i) = 2 a_i^2 - 1) and the symmetric sums give
// the other two (R(i,j) + R(j,i) = 4 a_i a_j).
void halfTurnAxis(double* v, double m0, double m5, double m10, double s2_8, double s6_9, double s1_4) {
    // The chosen component need not be the largest, but it cannot be zero for a half turn: a
    // strict comparison puts its diagonal element above another one, and none is below -1. In the
    // last branch m0 is the largest of three that sum to -1, so it is at least -1/3. The chosen
    // component comes out positive, which is harmless because a and -a describe the same half
    // turn.
    if (m10 > m5) {
        v[2] = std::sqrt((1.0 + m10) * 0.5);
        v[0] = s2_8 / (4.0 * v[2]);
        v[1] = s6_9 / (4.0 * v[2]);
    } else if (m5 > m0) {
        v[1] = std::sqrt((1.0 + m5) * 0.5);
        v[0] = s1_4 / (4.0 * v[1]);
        v[2] = s6_9 / (4.0 * v[1]);
    } else {
        v[0] = std::sqrt((1.0 + m0) * 0.5);
        v[1] = s1_4 / (4.0 * v[0]);
        v[2] = s2_8 / (4.0 * v[0]);
    }
}

template <typename T>
int rotMatrixToQuaternionT(T* out, const T* m) {
    const T diagonal = m[0] + m[5] + m[10];
    double q[4];
    // This is sqrt(2) times the true w, and k below gives x, y and z the same factor, which the
    // final normalisation removes. A quarter turn about z has trace 1, so q[0] = 1, k = 0.5 and
    // q[3] = (1 - (-1)) * 0.5 = 1; dividing by sqrt(2) gives 0.7071 for both.
    q[0] = std::sqrt((double(diagonal) + 1.0) * 0.5);
    if (q[0] != 0.0) {
        const double k = 0.5 / q[0];
        q[1] = (double(m[6]) - double(m[9])) * k;
        q[2] = (double(m[8]) - double(m[2])) * k;
        q[3] = (double(m[1]) - double(m[4])) * k;
    } else {
        // Here w is zero, so the differences of opposite elements vanish and carry no axis. The
        // sums passed instead still determine it.
        halfTurnAxis(q + 1, m[0], m[5], m[10], double(m[2]) + double(m[8]), double(m[6]) + double(m[9]),
                     double(m[1]) + double(m[4]));
    }
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i) {
        out[i] = T(q[i] / norm);
    }
    return 0;
}

// Equals the product qz * qy * qx of three half-angle quaternions: the rotation about x is applied
// first, then y, then z. eulerMismatch uses the same order, and the two must stay in step for a
// round trip to work.
template <typename T>
void eulerToQuaternionT(T* out, const T* angles) {
    const double c0 = std::cos(double(angles[0]) * 0.5), s0 = std::sin(double(angles[0]) * 0.5);
    const double c1 = std::cos(double(angles[1]) * 0.5), s1 = std::sin(double(angles[1]) * 0.5);
    const double c2 = std::cos(double(angles[2]) * 0.5), s2 = std::sin(double(angles[2]) * 0.5);
    out[0] = T(c0 * c1 * c2 + s0 * s1 * s2);
    out[1] = T(s0 * c1 * c2 - c0 * s1 * s2);
    out[2] = T(c0 * s1 * c2 + s0 * c1 * s2);
    out[3] = T(c0 * c1 * s2 - s0 * s1 * c2);
}

// Sum of |R - M| over R(0,0), R(0,1), R(0,2), R(1,1), R(1,2), R(2,2) for the
// Euler rotation R of the angles a.
template <typename T>
double eulerMismatch(const double* a, const T* m) {
    const double c0 = std::cos(a[0]), s0 = std::sin(a[0]);
    const double c1 = std::cos(a[1]), s1 = std::sin(a[1]);
    const double c2 = std::cos(a[2]), s2 = std::sin(a[2]);
    // The three elements left out, m[1], m[2] and m[6], are the ones the candidates were solved
    // from, so only the other six can tell the candidates apart.
    return std::fabs(c1 * c2 - double(m[0])) + std::fabs(s0 * s1 * c2 - c0 * s2 - double(m[4])) +
           std::fabs(c0 * s1 * c2 + s0 * s2 - double(m[8])) + std::fabs(s0 * s1 * s2 + c0 * c2 - double(m[5])) +
           std::fabs(c0 * s1 * s2 - s0 * c2 - double(m[9])) + std::fabs(c0 * c1 - double(m[10]));
}

// Tries the eight (a0, a1, a2) that reproduce R(2,0), R(2,1) and R(1,0) and
// keeps the best fit, preferring small angles among equally good ones.
template <typename T>
int matrixToEulerT(T* angles, const T* m) {
    // m[2] is R(2,0) = -sin(a1), which leaves two middle angles, -alpha and pi + alpha. Their
    // cosines are b and -b, so the first four candidates divide m[6] and m[1] by b and the last
    // four use the negated quotients. Each asin has a second solution at pi minus the first, which
    // makes eight combinations.
    const double alpha = std::asin(clampUnit(double(m[2])));
    const double y1 = -alpha;
    const double y2 = kPi + alpha;
    // For a middle angle of a quarter turn the double result is about 6e-17 rather than exactly
    // zero, so 0 / b stays 0, and the clamp takes care of quotients that grow huge.
    const double b = std::cos(alpha);
    const double a1 = std::asin(clampUnit(double(m[6]) / b));
    const double a2 = std::asin(clampUnit(-double(m[6]) / b));
    const double z1 = std::asin(clampUnit(double(m[1]) / b));
    const double z2 = std::asin(clampUnit(-double(m[1]) / b));
    const double candidates[8][3] = {
        {a1, y1, z1}, {kPi - a1, y1, z1}, {a1, y1, kPi - z1}, {kPi - a1, y1, kPi - z1},
        {a2, y2, z2}, {kPi - a2, y2, z2}, {a2, y2, kPi - z2}, {kPi - a2, y2, kPi - z2},
    };
    // Stands for nothing kept yet. Six differences between rotation matrix elements add up to at
    // most 12, so a rotation cannot produce this value as a real error.
    double keptError = 100.0;
    double keptSquares = 0.0;
    for (const double* c : candidates) {
        const double error = eulerMismatch(c, m);
        const double squares = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        const bool first = (keptError == 100.0);
        // Once the kept error is at most 0.001, a candidate must have smaller angles to replace it
        // and may fit up to half again as loosely: 0.0005 replaces 0.0004, being under 0.0006.
        // Above 0.001 the angle size is ignored. The 1e-21 lets an exact fit replace another exact
        // fit, as 0 < 0 would fail.
        const bool better = error < 1.5 * keptError + 1e-21 && (keptSquares > squares || keptError > 0.001);
        if (!first && !better) {
            continue;
        }
        keptSquares = 0.0;
        for (int i = 0; i < 3; ++i) {
            angles[i] = T(c[i]);
            keptSquares += double(angles[i]) * double(angles[i]);
        }
        keptError = error;
    }
    // Written so that a NaN error (NaN elements) is a failure too.
    return (keptError <= 0.01) ? 0 : -1;
}

template <typename T>
void quaternionLERPT(T* out, const T* a, const T* b, T t) {
    const T d = dot4(a, b);
    const double wa = double(T(1) - t);
    // q and -q are the same rotation, so a negative dot product flips b to blend along the shorter
    // way. The result is not renormalised: halfway between (1, 0, 0, 0) and (0, 1, 0, 0) it is
    // (0.5, 0.5, 0, 0), of length 0.7071.
    const double wb = (d >= T(0)) ? double(t) : -double(t);
    for (int i = 0; i < 4; ++i) {
        out[i] = T(double(a[i]) * wa + double(b[i]) * wb);
    }
}

template <typename T>
void quaternionSLERPT(T* out, const T* a, const T* b, T t) {
    const T d = dot4(a, b);
    const T absD = std::fabs(d);
    // Equal or opposite quaternions (and rounding just past them) leave the
    // weights undefined; the interpolation's limit there is a.
    if (absD >= T(1)) {
        std::copy(a, a + 4, out);
        return;
    }
    // Using the absolute value keeps the angle at or below a quarter turn, and the sign of d goes
    // into the weight of b instead. The early return above ensures absD < 1, so the sine is not
    // zero. For d = 0 and t = 0.5 both weights are 0.7071, which keeps unit length. Both inputs
    // must be unit quaternions.
    const double theta = std::acos(absD);
    const double st = std::sin(theta);
    const double wa = std::sin((1.0 - double(t)) * theta) / st;
    const double wb = std::sin(double(t) * theta) / st * (d >= T(0) ? 1.0 : -1.0);
    for (int i = 0; i < 4; ++i) {
        out[i] = T(double(a[i]) * wa + double(b[i]) * wb);
    }
}

template <typename T>
void setIdentity4(T* out) {
    for (int i = 0; i < 16; ++i) {
        out[i] = (i % 5 == 0) ? T(1) : T(0);
    }
}

template <typename T>
T det3OfLinear(const T* a) {
    return a[0] * (a[5] * a[10] - a[9] * a[6]) - a[1] * (a[4] * a[10] - a[8] * a[6]) +
           a[2] * (a[4] * a[9] - a[8] * a[5]);
}

template <typename T>
T signedRoot(double value, double sign);

// Takes the root in single precision, unlike the double version, so the float overload of factor
// gets float-rounded scales. Switching to a double root could change its last bits.
template <>
float signedRoot<float>(double value, double sign) {
    return float(sign * double(std::sqrt(float(value))));
}

template <>
double signedRoot<double>(double value, double sign) {
    return sign * std::sqrt(value);
}

template <typename T>
bool factorT(T* u, T* s, T* r, T* t, T* p, const T* m) {
    T a[16];
    std::copy(m, m + 16, a);
    // Only the linear part takes part in the products below. The elements 3, 7, 11 and 15 of m are
    // dropped, and p is set to identity whatever they hold.
    a[3] = a[7] = a[11] = a[12] = a[13] = a[14] = T(0);
    a[15] = T(1);
    // Saved, like the copy in a, before any output is written, so an output may share storage with
    // m.
    const T translation[3] = {m[12], m[13], m[14]};
    setIdentity4(p);
    std::copy(translation, translation + 3, t);

    const T det = det3OfLinear(a);
    // A mirroring matrix gets a negative sign on all three scales. Their product is then negative
    // too, which leaves r with a positive determinant: for a uniform scale of -2 the determinant
    // is -8, each scale is -2 and r is the identity.
    const double sign = (det < T(0)) ? -1.0 : 1.0;
    // On failure t and p have already been written, while u, s and r are untouched. The limit
    // depends on scale: a uniform scale of 1e-5 has determinant 1e-15 and is refused although its
    // shape is regular.
    if (std::fabs(double(det)) < kMinFactorDet) {
        return false;
    }
    T at[16];
    T b[16];
    KRMatrixCode::transpose(at, a);
    KRMatrixCode::multMatrices(b, at, a);

    double bd[16];
    std::copy(b, b + 16, bd);
    const double* rows[3] = {bd, bd + 4, bd + 8};
    double values[3];
    double vectors[3][3];
    int count = 0;
    KRMatrixCode::jacobi3d_(values, vectors, count, rows);

    setIdentity4(u);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            u[4 * i + j] = T(vectors[i][j]);
        }
    }
    T si[16];
    setIdentity4(si);
    for (int i = 0; i < 3; ++i) {
        s[i] = signedRoot<T>(values[i], sign);
        si[5 * i] = T(1) / s[i];
    }
    T ut[16];
    T tmp1[16];
    T tmp2[16];
    KRMatrixCode::transpose(ut, u);
    KRMatrixCode::multMatrices(tmp1, a, ut);
    KRMatrixCode::multMatrices(tmp2, tmp1, si);
    KRMatrixCode::multMatrices(r, tmp2, u);
    return true;
}

// Since tau = s / (1 + c), 1 - s * tau equals c, so this is g' = c g - s h and h' = s g + c h
// written as corrections to the old values, which loses less to rounding for small angles. Both
// old values are saved because each result needs both.
void rotatePair(double& g, double& h, double s, double tau) {
    const double g0 = g;
    const double h0 = h;
    g = g0 - s * (h0 + g0 * tau);
    h = h0 + s * (g0 - h0 * tau);
}

// Orders three values (and the matching rows of vectors) by increasing
// absolute value with three compare-and-swap steps.
template <typename T>
void sortByMagnitude(T& l0, T& l1, T& l2, double (*vectors)[3]) {
    auto swapPair = [vectors](T& x, T& y, int i, int j) {
        std::swap(x, y);
        if (vectors != nullptr) {
            for (int k = 0; k < 3; ++k) {
                std::swap(vectors[i][k], vectors[j][k]);
            }
        }
    };
    // Signs are kept, only magnitudes are compared: 3, -1, 2 becomes -1, 3, 2 and then -1, 2, 3.
    // The third comparison is needed only after the second swap, which may have moved a smaller
    // value into the middle.
    if (std::fabs(l0) > std::fabs(l1)) {
        swapPair(l0, l1, 0, 1);
    }
    if (std::fabs(l1) > std::fabs(l2)) {
        swapPair(l1, l2, 1, 2);
        if (std::fabs(l0) > std::fabs(l1)) {
            swapPair(l0, l1, 0, 1);
        }
    }
}

// One Jacobi rotation annihilating a(p, q) of the upper triangle a.
void jacobiRotate(double (*a)[3], double* values, double* z, double (*vectors)[3], int p, int q, bool smallAngle) {
    double h = values[q] - values[p];
    double t;
    // For a tiny element the tangent is practically a / h, which avoids squaring a huge theta.
    // Equal diagonal values have h = 0 and must take the other branch. That branch divides by
    // a[p][q], so the caller passes only non-zero elements.
    if (smallAngle && h != 0.0) {
        t = a[p][q] / h;
    } else {
        const double theta = 0.5 * h / a[p][q];
        // The smaller root of t^2 + 2 theta t - 1 = 0, which keeps the rotation within 45 degrees.
        // With both diagonal values 2 and a[p][q] = 1, theta = 0 and t = 1, so the diagonal values
        // become 1 and 3, the eigenvalues of that 2x2 block.
        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
        if (theta < 0.0) {
            t = -t;
        }
    }
    const double c = 1.0 / std::sqrt(1.0 + t * t);
    const double s = t * c;
    const double tau = s / (1.0 + c);
    h = t * a[p][q];
    z[p] -= h;
    z[q] += h;
    values[p] -= h;
    values[q] += h;
    a[p][q] = 0.0;
    // Three loops are needed because only the upper triangle is maintained: each picks the index
    // order that keeps row below column, for j before p, between p and q, and after q.
    for (int j = 0; j < p; ++j) {
        rotatePair(a[j][p], a[j][q], s, tau);
    }
    for (int j = p + 1; j < q; ++j) {
        rotatePair(a[p][j], a[j][q], s, tau);
    }
    for (int j = q + 1; j < 3; ++j) {
        rotatePair(a[p][j], a[q][j], s, tau);
    }
    // Accumulates the rotations in columns p and q, so eigenvectors are columns until the solver
    // transposes them at its end.
    for (int j = 0; j < 3; ++j) {
        rotatePair(vectors[j][p], vectors[j][q], s, tau);
    }
}

// The 128-entry table of leading mantissa bits of 1/sqrt(f) for f in [0.5, 2),
// indexed by the exponent's lowest bit and the six leading mantissa bits.
struct InvSqrtTable {
    unsigned char entries[128];

    InvSqrtTable() {
        for (std::uint32_t i = 0; i < 128; ++i) {
            // Indices 0 to 63 give f in [0.5, 1) and 64 to 127 give f in [1, 2), because bit 6 of
            // the index lands on the lowest exponent bit.
            const std::uint32_t fBits = 0x3F000000u | (i << 17);
            float f;
            std::memcpy(&f, &fBits, sizeof f);
            const float r = 1.0f / std::sqrt(f);
            std::uint32_t rBits;
            std::memcpy(&rBits, &r, sizeof rBits);
            // Keeps the eight leading mantissa bits after adding a quarter of their last step. For
            // i = 0, f = 0.5 and the root is 1.41421, so the entry is 106, standing for 1 +
            // 106/256 = 1.4141.
            entries[i] = static_cast<unsigned char>(((rBits + 0x2000u) >> 15) & 0xFFu);
        }
        // 1/sqrt(1) rounds up to the next exponent; keep the estimate below 1.
        entries[64] = 255;
    }
};

// Builds the estimate directly as float bits. The pointer test matters when another static
// initialiser calls a root function before the table pointer has been initialised.
float invSqrtEstimate(float x) {
    const unsigned char* table =
        KRMatrixCode::m_invSqrtTable != nullptr ? KRMatrixCode::m_invSqrtTable : KRMatrixCode::initInvSqrtTable();
    std::uint32_t xBits;
    std::memcpy(&xBits, &x, sizeof xBits);
    const std::uint32_t exponent = (xBits >> 23) & 0xFFu;
    // Halves and negates the exponent; the bit lost in the shift is the one that selects the table
    // half. For x = 4 the exponent field is 129, so (380 - 129) >> 1 = 125, and entry 64 holds
    // 255, giving 0.25 * (1 + 255/256) = 0.49902 for a true 0.5. The sign bit of x is ignored.
    const std::uint32_t yBits = (((380u - exponent) >> 1) << 23) | (std::uint32_t(table[(xBits >> 17) & 0x7Fu]) << 15);
    float y;
    std::memcpy(&y, &yBits, sizeof y);
    return y;
}

// One Newton step y (3 - x y^2) / 2, which roughly doubles the number of correct digits: for x = 4
// the estimate 0.49902 becomes 0.499997.
float newtonStep(float y, float x) {
    const float yyx = y * y * x;
    return float(double(y) * (3.0 - double(yyx)) * 0.5);
}

}  // namespace

// ---- Quaternion arithmetic ----

void KRMatrixCode::addQuaternions(float* out, const float* a, const float* b) {
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] + b[i];
    }
}
void KRMatrixCode::addQuaternions(double* out, const double* a, const double* b) {
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] + b[i];
    }
}
void KRMatrixCode::subQuaternions(float* out, const float* a, const float* b) {
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] - b[i];
    }
}
void KRMatrixCode::subQuaternions(double* out, const double* a, const double* b) {
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] - b[i];
    }
}
void KRMatrixCode::multQuaternions(float* out, const float* a, const float* b) {
    hamilton(out, a, b[0], b[1], b[2], b[3]);
}
void KRMatrixCode::multQuaternions(double* out, const double* a, const double* b) {
    hamilton(out, a, b[0], b[1], b[2], b[3]);
}
// Multiplies a by the conjugate of b, which equals division by b only when b has unit length.
// Otherwise the result is too large by the squared length of b.
void KRMatrixCode::divQuaternionsU(float* out, const float* a, const float* b) {
    hamilton(out, a, b[0], -b[1], -b[2], -b[3]);
}
void KRMatrixCode::divQuaternionsU(double* out, const double* a, const double* b) {
    hamilton(out, a, b[0], -b[1], -b[2], -b[3]);
}
void KRMatrixCode::conjugateQuaternion(float* out, const float* q) {
    out[0] = q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = -q[3];
}
void KRMatrixCode::conjugateQuaternion(double* out, const double* q) {
    out[0] = q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = -q[3];
}
void KRMatrixCode::inverseQuaternion(float* out, const float* q) { inverseQuaternionT(out, q); }
void KRMatrixCode::inverseQuaternion(double* out, const double* q) { inverseQuaternionT(out, q); }
// Skips the division by the squared length, so it is the inverse of unit quaternions only.
// inverseQuaternion handles other lengths.
void KRMatrixCode::inverseQuaternionU(float* out, const float* q) { conjugateQuaternion(out, q); }
void KRMatrixCode::inverseQuaternionU(double* out, const double* q) { conjugateQuaternion(out, q); }
void KRMatrixCode::dotQuaternions(float* out, const float* a, const float* b) { out[0] = dot4(a, b); }
void KRMatrixCode::dotQuaternions(double* out, const double* a, const double* b) { out[0] = dot4(a, b); }
void KRMatrixCode::applyQuatOn(float* out, const float* q, const float* v) { applyQuatOnT(out, q, v); }
void KRMatrixCode::applyQuatOn(double* out, const double* q, const double* v) { applyQuatOnT(out, q, v); }

// Returns the length, not its square. Each square is formed in float and only the sum is in
// double, so a component whose square overflows float makes the result infinite.
double quatNorm(const float* q) {
    return std::sqrt(double(q[0] * q[0]) + double(q[1] * q[1]) + double(q[2] * q[2]) + double(q[3] * q[3]));
}

// ---- Conversions ----

void KRMatrixCode::axisToQuaternion(float* out, const float* axis, float angle) { axisToQuaternionT(out, axis, angle); }
void KRMatrixCode::axisToQuaternion(double* out, const double* axis, double angle) {
    axisToQuaternionT(out, axis, angle);
}
void KRMatrixCode::axisToQuaternionU(float* out, const float* axis, float angle) {
    axisToQuaternionUT(out, axis, angle);
}
void KRMatrixCode::axisToQuaternionU(double* out, const double* axis, double angle) {
    axisToQuaternionUT(out, axis, angle);
}
void KRMatrixCode::quaternionToAxis(float* axis, float* angle, const float* q) { quaternionToAxisT(axis, angle, q); }
void KRMatrixCode::quaternionToAxis(double* axis, double* angle, const double* q) { quaternionToAxisT(axis, angle, q); }
void KRMatrixCode::quaternionToMatrix(float* out, const float* q) { quaternionToMatrixT(out, q); }
void KRMatrixCode::quaternionToMatrix(double* out, const double* q) { quaternionToMatrixT(out, q); }
int KRMatrixCode::RotMatrixToQuaternion(float* out, const float* m) { return rotMatrixToQuaternionT(out, m); }
int KRMatrixCode::RotMatrixToQuaternion(double* out, const double* m) { return rotMatrixToQuaternionT(out, m); }
void KRMatrixCode::eulerToQuaternion(float* out, const float* angles) { eulerToQuaternionT(out, angles); }
void KRMatrixCode::eulerToQuaternion(double* out, const double* angles) { eulerToQuaternionT(out, angles); }
void KRMatrixCode::eulerToMatrix(float* out, const float* angles) { setRotate(out, angles); }
void KRMatrixCode::eulerToMatrix(double* out, const double* angles) { setRotate(out, angles); }
int KRMatrixCode::matrixToEuler(float* angles, const float* m) { return matrixToEulerT(angles, m); }
int KRMatrixCode::matrixToEuler(double* angles, const double* m) { return matrixToEulerT(angles, m); }

// The status comes from matrixToEuler, so a quaternion far from unit length is reported as a
// failure: (2, 0, 0, 0) gives diagonal elements of 7, which no Euler rotation can match, and
// returns -1.
int KRMatrixCode::quaternionToEuler(float* angles, const float* q) {
    float m[16];
    quaternionToMatrix(m, q);
    return matrixToEuler(angles, m);
}
int KRMatrixCode::quaternionToEuler(double* angles, const double* q) {
    double m[16];
    quaternionToMatrix(m, q);
    return matrixToEuler(angles, m);
}

// ---- Interpolation ----

void KRMatrixCode::quaternionLERP(float* out, const float* a, const float* b, float t) {
    quaternionLERPT(out, a, b, t);
}
void KRMatrixCode::quaternionLERP(double* out, const double* a, const double* b, double t) {
    quaternionLERPT(out, a, b, t);
}
void KRMatrixCode::quaternionSLERP(float* out, const float* a, const float* b, float t) {
    quaternionSLERPT(out, a, b, t);
}
void KRMatrixCode::quaternionSLERP(double* out, const double* a, const double* b, double t) {
    quaternionSLERPT(out, a, b, t);
}

// ---- Decomposition and eigen solvers ----

bool KRMatrixCode::factor(float* u, float* s, float* r, float* t, float* p, const float* m) {
    return factorT(u, s, r, t, p, m);
}
bool KRMatrixCode::factor(double* u, double* s, double* r, double* t, double* p, const double* m) {
    return factorT(u, s, r, t, p, m);
}

void KRMatrixCode::jacobi3d_(double* values, double (*vectors)[3], int& count, const double* const* rows) {
    for (int i = 0; i < 3; ++i) {
        values[i] = rows[i][i];
        for (int j = 0; j < 3; ++j) {
            vectors[i][j] = (i == j) ? 1.0 : 0.0;
        }
    }
    count = 0;
}

void KRMatrixCode::jacobi4x4f(float* values, float (*vectors)[3], int& count, const float* m) {
    double md[16];
    std::copy(m, m + 16, md);
    const double* rows[3] = {md, md + 4, md + 8};
    double valuesD[3];
    double vectorsD[3][3];
    jacobi3d_(valuesD, vectorsD, count, rows);
    for (int i = 0; i < 3; ++i) {
        values[i] = float(valuesD[i]);
        for (int j = 0; j < 3; ++j) {
            vectors[i][j] = float(vectorsD[i][j]);
        }
    }
}

// Solves the characteristic cubic in closed form. Shifting by the mean m turns it into y^3 - 3 p y
// - 2 r = 0, whose real roots follow from one arccosine. For diag(1, 2, 3), m = 2, p = 1/3 and r =
// 0, so phi is a right angle and the formulas give 1, 3 and 2, which the final sort puts in order.
void KRMatrixCode::computeEigenValuesSymmetric3x3(double m00, double m01, double m02, double m11, double m12,
                                                  double m22, double& l0, double& l1, double& l2) {
    const double trace = m00 + m11 + m22;
    const double m = trace / 3.0;
    const double q = m00 * m11 + m00 * m22 + m11 * m22 - m01 * m01 - m02 * m02 - m12 * m12;
    const double det = m00 * m11 * m22 + 2.0 * m01 * m02 * m12 - m00 * m12 * m12 - m11 * m02 * m02 - m22 * m01 * m01;
    // P is a sum of squares over 6 in exact arithmetic; rounding may push it
    // just below zero for a near-triple root.
    const double p = std::max(m * m - q / 3.0, 0.0);
    const double r = -q * trace / 6.0 + m * m * m + det / 2.0;
    if (p == 0.0 && r == 0.0) {
        l0 = l1 = l2 = m;
        return;
    }
    const double s = std::sqrt(p);
    // Equality means a double root, and rounding can push r * r slightly past it, so the arccosine
    // is avoided here. For diag(1, 1, 4), m = 2, p = 1 and r = 1: the double root is 2 - 1 = 1 and
    // the single one 2 + 2 = 4.
    if (r * r >= p * p * p) {
        if (r < 0.0) {
            l0 = m - 2.0 * s;
            l1 = l2 = m + s;
        } else {
            l0 = l1 = m - s;
            l2 = m + 2.0 * s;
        }
        return;
    }
    // Near a double root rounding can put the ratio just outside [-1, 1].
    const double phi = std::acos(clampUnit(r / (-s * s * s)));
    const double third = 2.0943951023931953;
    l0 = m - 2.0 * s * std::cos(phi / 3.0);
    l1 = m - 2.0 * s * std::cos(phi / 3.0 + third);
    l2 = m - 2.0 * s * std::cos(phi / 3.0 - third);
    sortByMagnitude(l0, l1, l2, nullptr);
}

void KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(double* values, double (*vectors)[3], int& count,
                                                        const double* const* rows, bool sort, int maxSweeps,
                                                        double tolerance) {
    double a[3][3] = {};
    double b[3];
    double z[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        a[i][i] = rows[i][i];
        for (int j = i + 1; j < 3; ++j) {
            // Takes the off-diagonal elements from the lower triangle of rows; the upper one is
            // not read, so the input is assumed symmetric. The work happens in the local copy and
            // the input stays unchanged.
            a[i][j] = rows[j][i];
        }
        values[i] = b[i] = a[i][i];
        for (int j = 0; j < 3; ++j) {
            vectors[i][j] = (i == j) ? 1.0 : 0.0;
        }
    }
    count = 0;
    static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
        const double sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        // The comparison is strict, so a tolerance of 0 does not stop the loop even for a diagonal
        // matrix. The sweeps then run to maxSweeps, but elements that are exactly zero are still
        // skipped.
        if (tolerance > sm) {
            break;
        }
        // The first three sweeps skip small elements and spend their rotations on the larger ones:
        // with sm = 0.9 only elements above 0.02 are rotated. Later sweeps take everything that is
        // not zero.
        const double threshold = (sweep <= 3) ? 0.2 * sm / 9.0 : 0.0;
        for (const auto& pair : kPairs) {
            const int p = pair[0];
            const int q = pair[1];
            const double g = 100.0 * std::fabs(a[p][q]);
            // After four sweeps an element this small is simply cleared, without a rotation and
            // without raising count.
            if (sweep > 4 && tolerance > g) {
                a[p][q] = 0.0;
            } else if (std::fabs(a[p][q]) > threshold) {
                jacobiRotate(a, values, z, vectors, p, q, tolerance > g);
                ++count;
            }
        }
        for (int i = 0; i < 3; ++i) {
            // Adds the sweep's total change to the value from the sweep's start, replacing the
            // running sum in values, so rounding from the single rotations does not build up.
            b[i] += z[i];
            values[i] = b[i];
            z[i] = 0.0;
        }
    }
    // Transposes so that row i is the eigenvector of values[i]. This must come before the sort,
    // which swaps whole rows along with the values.
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            std::swap(vectors[i][j], vectors[j][i]);
        }
    }
    if (sort) {
        sortByMagnitude(values[0], values[1], values[2], vectors);
    }
}

// ---- Fast roots ----

unsigned char* KRMatrixCode::m_invSqrtTable = KRMatrixCode::initInvSqrtTable();

unsigned char* KRMatrixCode::initInvSqrtTable() {
    if (m_invSqrtTable == nullptr) {
        // A function-local static: built once, on the first call from
        // whichever static initialiser or caller comes first.
        static InvSqrtTable table;
        m_invSqrtTable = table.entries;
    }
    return m_invSqrtTable;
}

// One refinement step, the same as calling the other overload with n = 1. For x = 0 the estimate
// is finite, so the result is about 2e19 rather than infinity.
float KRMatrixCode::invSqrt(float x) { return newtonStep(invSqrtEstimate(x), x); }

// More steps give more accuracy; with n of 0 or less the raw table estimate is returned.
float KRMatrixCode::invSqrt(float x, int n) {
    float y = invSqrtEstimate(x);
    for (int i = 0; i < n; ++i) {
        y = newtonStep(y, x);
    }
    return y;
}

// Gets the root as the reciprocal of the inverse root, so it shares that function's error. For 0
// the result is a tiny positive number, about 5e-20, not exactly 0.
float KRMatrixCode::msqrt(float x) { return 1.0f / invSqrt(x); }
float KRMatrixCode::msqrt(float x, int n) { return 1.0f / invSqrt(x, n); }
