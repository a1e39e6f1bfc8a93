/*
 * Checks the rotation side of KRMatrixCode with GoogleTest: quaternion algebra, conversions
 * between quaternions, axis-angle pairs, Euler angles and matrices, interpolation, factoring,
 * symmetric eigenvalues and the fast inverse square root. Quaternions are stored scalar first, as
 * (w, x, y, z). Matrices are stored by column, so row r of column c is m[4 * c + r] and the
 * translation sits in elements 12 to 14. Expected values are either worked out by hand or come
 * from a second route to the same result, such as a quaternion applied directly against its
 * matrix. The tests share only the constant kPi and small helpers, so none relies on data left by
 * another.
 */
#include "framework/math/KRMatrixCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kPi = 3.14159265358979323846;

// Both sides are widened to double before comparing, so float and double results share one helper.
// A tolerance of 0.0 demands equal values, though 0 and -0 still match, and a NaN in either array
// fails at every tolerance.
template <typename T>
void expectNear(const T* actual, const T* expected, int n, double tol, const char* what) {
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(double(actual[i]), double(expected[i]), tol) << what << " element " << i;
    }
}

// Takes the scalar part w first and divides by the length, so callers can write rounded components
// and still get a unit quaternion. The components must not all be zero, as the division would then
// give NaN.
void unitQuaternion(double* q, double w, double x, double y, double z) {
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    q[0] = w / n;
    q[1] = x / n;
    q[2] = y / n;
    q[3] = z / n;
}

// Rotates v by the linear part of m.
void rotateByMatrix(double* out, const double* m, const double* v) {
    KRMatrixCode::multAffineMatrixVec3dAsDir(out, m, v);
}

}  // namespace

// Pins the sign convention: i j = k, while j i = -k. The inputs hold only 0 and 1, so the products
// are exact and the tolerance can be zero.
TEST(KRMatrixCodeRotationTest, HamiltonProductOfBasisQuaternions) {
    const float i[4] = {0, 1, 0, 0};
    const float j[4] = {0, 0, 1, 0};
    float out[4];
    KRMatrixCode::multQuaternions(out, i, j);
    const float k[4] = {0, 0, 0, 1};
    expectNear(out, k, 4, 0.0, "i j");
    KRMatrixCode::multQuaternions(out, j, i);
    const float minusK[4] = {0, 0, 0, -1};
    expectNear(out, minusK, 4, 0.0, "j i");
}

// The vector is picked so that the two orders differ. With b first, (0, 1, 0) turns about x into
// (0, 0, 1) and stays there; with a first it would turn about z into (-1, 0, 0), which the turn
// about x leaves alone.
TEST(KRMatrixCodeRotationTest, ProductAppliesTheRightOperandFirst) {
    double a[4], b[4], ab[4], m[16];
    const double axisA[3] = {0, 0, 1};
    const double axisB[3] = {1, 0, 0};
    KRMatrixCode::axisToQuaternionU(a, axisA, kPi / 2);
    KRMatrixCode::axisToQuaternionU(b, axisB, kPi / 2);
    KRMatrixCode::multQuaternions(ab, a, b);
    // (0, 1, 0): about x first gives (0, 0, 1), about z leaves it.
    const double v[3] = {0, 1, 0};
    double out[3];
    KRMatrixCode::applyQuatOn(out, ab, v);
    const double expected[3] = {0, 0, 1};
    expectNear(out, expected, 3, 1e-15, "applyQuatOn(a b)");
    // The matrix built from the product must follow the same order as applyQuatOn, or code mixing
    // the two forms would rotate differently.
    KRMatrixCode::quaternionToMatrix(m, ab);
    rotateByMatrix(out, m, v);
    expectNear(out, expected, 3, 1e-15, "matrix of a b");
}

TEST(KRMatrixCodeRotationTest, DivisionConjugateAndInverse) {
    double q[4];
    unitQuaternion(q, 0.3, -0.5, 0.2, 0.7);
    double out[4];
    KRMatrixCode::divQuaternionsU(out, q, q);
    const double one[4] = {1, 0, 0, 0};
    expectNear(out, one, 4, 1e-15, "q / q");

    double inv[4], prod[4];
    // For a unit quaternion the inverse is just the conjugate, so this variant relies on q having
    // length 1.
    KRMatrixCode::inverseQuaternionU(inv, q);
    KRMatrixCode::multQuaternions(prod, q, inv);
    expectNear(prod, one, 4, 1e-15, "q conj(q)");

    // Deliberately not of unit length: its squared length is 4 + 1 + 9 + 0.25 = 14.25. The product
    // with its inverse is 1 only if the conjugate is also divided by that number.
    const float qf[4] = {2, 1, -3, 0.5f};
    float invf[4], prodf[4];
    KRMatrixCode::inverseQuaternion(invf, qf);
    KRMatrixCode::multQuaternions(prodf, invf, qf);
    const float onef[4] = {1, 0, 0, 0};
    expectNear(prodf, onef, 4, 1e-6, "q^-1 q");

    struct Case {
        float q[4];
        float inverse[4];
    };
    // The zero quaternion has no inverse and must come back as zeros rather than NaN. For (2, 0,
    // 0, 0) the squared length is 4, so the scalar part becomes 2 / 4 = 0.5.
    for (const Case& c : {Case{{0, 0, 0, 0}, {0, 0, 0, 0}}, Case{{2, 0, 0, 0}, {0.5f, 0, 0, 0}}}) {
        KRMatrixCode::inverseQuaternion(invf, c.q);
        expectNear(invf, c.inverse, 4, 0.0, "inverseQuaternion");
    }

    float conj[4];
    KRMatrixCode::conjugateQuaternion(conj, qf);
    const float expectedConj[4] = {2, -1, 3, -0.5f};
    expectNear(conj, expectedConj, 4, 0.0, "conjugate");
    float sum[4], diff[4], dot;
    // The sum is (4, 0, 0, 0), and taking conj away again gives (2, 1, -3, 0.5). Each step is
    // exact in float, so the comparison needs no tolerance.
    KRMatrixCode::addQuaternions(sum, qf, conj);
    KRMatrixCode::subQuaternions(diff, sum, conj);
    expectNear(diff, qf, 4, 0.0, "add then sub");
    KRMatrixCode::dotQuaternions(&dot, qf, qf);
    EXPECT_EQ(dot, 14.25f);
    // quatNorm returns the length, not its square, whereas the dot product of qf with itself above
    // is the square.
    EXPECT_DOUBLE_EQ(quatNorm(qf), std::sqrt(14.25));
}

TEST(KRMatrixCodeRotationTest, RotationOfAVectorAgreesWithTheMatrix) {
    const float axis[3] = {0, 0, 1};
    float q[4];
    // The angle is pi / 2 rounded to float, so the turn is not exactly a quarter and the result
    // gets a tolerance of 1e-7.
    KRMatrixCode::axisToQuaternionU(q, axis, float(kPi / 2));
    const float x[3] = {1, 0, 0};
    float out[3];
    KRMatrixCode::applyQuatOn(out, q, x);
    const float y[3] = {0, 1, 0};
    expectNear(out, y, 3, 1e-7, "z quarter turn");

    double qd[4], m[16];
    // A negative scalar part is legal: q and -q describe the same rotation, and both routes below
    // must cope with it.
    unitQuaternion(qd, -0.4, 0.1, 0.8, -0.3);
    KRMatrixCode::quaternionToMatrix(m, qd);
    // The matrix must be a complete 4x4 one: the bottom of the first column and the z translation
    // are exactly 0, and the corner is exactly 1.
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[14], 0.0);
    EXPECT_EQ(m[15], 1.0);
    const double v[3] = {0.5, -2, 1.5};
    double viaQuat[3], viaMatrix[3];
    KRMatrixCode::applyQuatOn(viaQuat, qd, v);
    rotateByMatrix(viaMatrix, m, v);
    expectNear(viaQuat, viaMatrix, 3, 1e-14, "applyQuatOn vs matrix");
}

TEST(KRMatrixCodeRotationTest, AxisAngleConversions) {
    struct Case {
        float axis[3];
        float angle;
        float expected[4];
    };
    const float c = float(std::cos(kPi / 2));
    // An axis of zero length gives the identity whatever the angle. An axis of length 1e-8 counts
    // as zero too; if it were normalised, the result would be about (0.878, 0.479, 0, 0). The axis
    // of length 5 is normalised, so its half turn gives a z part of 1, not 5.
    const Case cases[] = {
        {{0, 0, 0}, 1.0f, {1, 0, 0, 0}},
        {{1e-8f, 0, 0}, 1.0f, {1, 0, 0, 0}},
        {{0, 0, 5}, float(kPi), {c, 0, 0, 1}},
    };
    for (const Case& cs : cases) {
        float q[4];
        KRMatrixCode::axisToQuaternionU(q, cs.axis, cs.angle);
        expectNear(q, cs.expected, 4, 1e-7, "axisToQuaternionU");
    }
    // Without normalising, the axis scales the vector part.
    const double axis[3] = {0, 0, 5};
    double q[4];
    // The half angle is pi / 6, so the scalar part is about 0.866 and the z part 5 * 0.5 = 2.5.
    // The result is no unit quaternion, which makes a unit axis the caller's duty here.
    KRMatrixCode::axisToQuaternion(q, axis, kPi / 3);
    EXPECT_NEAR(q[0], std::cos(kPi / 6), 1e-15);
    EXPECT_NEAR(q[3], 5 * std::sin(kPi / 6), 1e-15);

    // quaternionToAxis recovers a normalised axis and the angle.
    const double tilted[3] = {1, -2, 2};
    KRMatrixCode::axisToQuaternionU(q, tilted, 1.2);
    double backAxis[3], backAngle;
    KRMatrixCode::quaternionToAxis(backAxis, &backAngle, q);
    const double unit[3] = {1.0 / 3, -2.0 / 3, 2.0 / 3};
    expectNear(backAxis, unit, 3, 1e-15, "axis");
    EXPECT_NEAR(backAngle, 1.2, 1e-15);

    const float identity[4] = {1, 0, 0, 0};
    // The outputs start at 9 so that the zeros checked below must have been written by the call.
    // The identity has no axis, and the answer is a zero axis with angle 0, not a NaN from
    // dividing by the sine of 0.
    float axisOut[3] = {9, 9, 9};
    float angleOut = 9;
    KRMatrixCode::quaternionToAxis(axisOut, &angleOut, identity);
    EXPECT_EQ(angleOut, 0.0f);
    EXPECT_EQ(axisOut[0], 0.0f);
    EXPECT_EQ(axisOut[1], 0.0f);
    EXPECT_EQ(axisOut[2], 0.0f);
}

TEST(KRMatrixCodeRotationTest, MatrixToQuaternionRoundTrips) {
    // Elements 12 to 14 hold a translation of (5, 6, 7), which must not affect the rotation that
    // is read out.
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float qf[4];
    EXPECT_EQ(KRMatrixCode::RotMatrixToQuaternion(qf, id), 0);
    const float one[4] = {1, 0, 0, 0};
    expectNear(qf, one, 4, 0.0, "identity");

    // The trace of a rotation matrix is 4 w^2 - 1, so it is about 2.4 for the first sample and
    // negative for the other two, whose largest parts are x and z. Each w is positive because q
    // and -q give the same matrix: the results are compared part by part, so the sign that comes
    // back has to match.
    const double samples[][4] = {{0.9, 0.1, -0.3, 0.2}, {0.2, 0.7, 0.5, -0.4}, {0.05, -0.1, 0.2, 0.97}};
    for (const auto& s : samples) {
        double q[4], m[16], back[4];
        unitQuaternion(q, s[0], s[1], s[2], s[3]);
        KRMatrixCode::quaternionToMatrix(m, q);
        EXPECT_EQ(KRMatrixCode::RotMatrixToQuaternion(back, m), 0);
        expectNear(back, q, 4, 1e-12, "double round trip");
        float qf2[4], mf[16], backf[4];
        std::copy(q, q + 4, qf2);
        KRMatrixCode::quaternionToMatrix(mf, qf2);
        KRMatrixCode::RotMatrixToQuaternion(backf, mf);
        expectNear(backf, qf2, 4, 1e-5, "float round trip");
    }
}

TEST(KRMatrixCodeRotationTest, HalfTurnsGiveTheirAxis) {
    // Axes chosen so that each of the three forms is used, and one tilted.
    const double axes[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 2}, {2, 1, 0.5}, {0.3, 1, 0.2}};
    for (const auto& a : axes) {
        double axis[3];
        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 3; ++i) {
            axis[i] = a[i] / len;
        }
        // R = 2 a a^T - I, built exactly so that the trace is exactly -1 for
        // the axis-aligned cases.
        double m[16] = {};
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                m[4 * c + r] = 2 * axis[r] * axis[c] - (r == c ? 1.0 : 0.0);
            }
        }
        m[15] = 1;
        // For the axis (1, 2, 2) / 3 the diagonal is -7/9, -1/9, -1/9, which sums to -1. Rounding
        // could leave the sum slightly off, and the exact check of q[0] against 0 below would then
        // be out of reach.
        m[0] = -1 - m[5] - m[10];  // exact half-turn trace
        double q[4];
        KRMatrixCode::RotMatrixToQuaternion(q, m);
        EXPECT_EQ(q[0], 0.0);
        // Half turns about an axis and about its opposite are the same rotation, so either sign of
        // the vector part is right. The dot product with the expected axis tells which one came
        // back.
        const double sign = (q[1] * axis[0] + q[2] * axis[1] + q[3] * axis[2]) < 0 ? -1.0 : 1.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(sign * q[i + 1], axis[i], 1e-12) << a[0] << " " << a[1] << " " << a[2];
        }
    }
}

TEST(KRMatrixCodeRotationTest, EulerQuaternionAndMatrixAgree) {
    // The last sample has a y angle of a quarter turn, where x and z angles can no longer be told
    // apart from the matrix. Going from angles to a quaternion or matrix is still well defined
    // there, so it must agree as well.
    const double samples[][3] = {{0.1, 0.2, 0.3}, {-1.2, 0.7, 2.5}, {3.0, -1.5, -0.4}, {0, kPi / 2, 0}};
    for (const auto& a : samples) {
        double q[4], fromQuat[16], direct[16], built[16];
        KRMatrixCode::eulerToQuaternion(q, a);
        KRMatrixCode::quaternionToMatrix(fromQuat, q);
        KRMatrixCode::eulerToMatrix(direct, a);
        expectNear(fromQuat, direct, 16, 1e-14, "Euler via quaternion");
        // Rz(a2) Ry(a1) Rx(a0) built one axis at a time.
        const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::copy(id, id + 16, built);
        // Each call puts its rotation in front of what is already in built, so the first call acts
        // on a vector first. Swapping these calls would build a different rotation.
        KRMatrixCode::multLeftByRotateX(built, a[0]);
        KRMatrixCode::multLeftByRotateY(built, a[1]);
        KRMatrixCode::multLeftByRotateZ(built, a[2]);
        expectNear(built, direct, 16, 1e-14, "Euler order");

        float af[3] = {float(a[0]), float(a[1]), float(a[2])};
        float qf[4];
        KRMatrixCode::eulerToQuaternion(qf, af);
        for (int i = 0; i < 4; ++i) {
            // The parts are compared with their signs, so the float and double versions must also
            // agree on which of q and -q they return.
            EXPECT_NEAR(qf[i], q[i], 1e-6);
        }
    }
}

TEST(KRMatrixCodeRotationTest, MatrixToEulerFindsTheSmallestFittingAngles) {
    struct Case {
        double angles[3];
    };
    // These angles are expected back unchanged, not just as some equivalent set. The y angles stay
    // within a quarter turn, while z = 2.0 shows that a z angle above pi / 2 is recovered as it
    // is.
    const Case cases[] = {{{0.1, 0.2, 0.3}}, {{0, 0, 0}}, {{-0.5, 1.0, 2.0}}, {{-1.2, -0.3, 0.4}}};
    for (const Case& c : cases) {
        double m[16], back[3];
        KRMatrixCode::eulerToMatrix(m, c.angles);
        EXPECT_EQ(KRMatrixCode::matrixToEuler(back, m), 0);
        expectNear(back, c.angles, 3, 1e-9, "double");
        float mf[16], backf[3];
        std::copy(m, m + 16, mf);
        EXPECT_EQ(KRMatrixCode::matrixToEuler(backf, mf), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(backf[i], c.angles[i], 1e-5);
        }
    }

    // Angles outside the arc sine's range come back as other angles of the
    // same rotation: a y angle beyond a quarter turn has an equivalent with
    // smaller angles, and an x or z angle below -pi/2 returns as pi minus
    // its sine's angle.
    struct Wide {
        double angles[3];
        bool smaller;
    };
    // The first set equals (2.8 - pi, pi - 2, pi - 2.5), about (-0.34, 1.14, 0.64), with a sum of
    // squares near 1.8 instead of 18.1. In the second, z = -2.9 returns as -2.9 + 2 pi, about
    // 3.38, which is larger, so only the rebuilt matrix is compared.
    for (const Wide& w : {Wide{{2.8, 2.0, -2.5}, true}, Wide{{0.4, -0.3, -2.9}, false}}) {
        double m[16], back[3], rebuilt[16];
        KRMatrixCode::eulerToMatrix(m, w.angles);
        EXPECT_EQ(KRMatrixCode::matrixToEuler(back, m), 0);
        KRMatrixCode::eulerToMatrix(rebuilt, back);
        expectNear(rebuilt, m, 16, 1e-9, "rebuilt");
        const double before = w.angles[0] * w.angles[0] + w.angles[1] * w.angles[1] + w.angles[2] * w.angles[2];
        if (w.smaller) {
            EXPECT_LT(back[0] * back[0] + back[1] * back[1] + back[2] * back[2], before);
        }
    }

    const float q[4] = {0.9f, 0.1f, 0.3f, -0.2f};
    float qn[4];
    // The squared length of q is 0.95, so it is scaled to unit length before the conversions,
    // which expect a rotation.
    const float n = float(quatNorm(q));
    for (int i = 0; i < 4; ++i) {
        qn[i] = q[i] / n;
    }
    float viaQuat[3], viaMatrix[3], mq[16];
    EXPECT_EQ(KRMatrixCode::quaternionToEuler(viaQuat, qn), 0);
    KRMatrixCode::quaternionToMatrix(mq, qn);
    KRMatrixCode::matrixToEuler(viaMatrix, mq);
    // With zero tolerance the direct conversion must yield the very same floats as going through
    // the matrix by hand. A separate formula that differs only in rounding would fail here.
    expectNear(viaQuat, viaMatrix, 3, 0.0, "quaternionToEuler");
}

TEST(KRMatrixCodeRotationTest, MatrixToEulerRejectsWhatIsNoRotation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double m[16];
        const char* what;
    };
    // Each matrix breaks the rules of a rotation in its own way: columns of length 2, a
    // determinant of -1, columns that are not perpendicular, or a NaN. Comparisons with NaN are
    // false, so a check for too large an error would let it through; only a check that the error
    // is small enough rejects it.
    const Case cases[] = {
        {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, "scaled by 2"},
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "mirror"},
        {{1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "shear"},
        {{nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "NaN element"},
        {{1, 0, nan, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "NaN in the y term"},
    };
    for (const Case& c : cases) {
        double angles[3] = {9, 9, 9};
        EXPECT_EQ(KRMatrixCode::matrixToEuler(angles, c.m), -1) << c.what;
        // The output is overwritten even on failure, so callers have to look at the return value
        // before using the angles. A NaN also counts as different from 9.
        EXPECT_NE(angles[0], 9.0) << "a candidate is written: " << c.what;
    }
}

TEST(KRMatrixCodeRotationTest, InterpolationTakesTheShorterArc) {
    double a[4], b[4], minusB[4];
    unitQuaternion(a, 0.8, 0.2, -0.1, 0.3);
    unitQuaternion(b, -0.6, 0.1, 0.5, -0.2);  // a . b < 0
    for (int i = 0; i < 4; ++i) {
        // -b is the same rotation as b but lies on the near side of a. Both calls must give the
        // same result, which holds only if the functions flip b themselves when the dot product is
        // negative.
        minusB[i] = -b[i];
    }
    for (double t : {0.0, 0.3, 0.75, 1.0}) {
        double lerp[4], lerpRef[4], slerp[4], slerpRef[4];
        KRMatrixCode::quaternionLERP(lerp, a, b, t);
        KRMatrixCode::quaternionLERP(lerpRef, a, minusB, t);
        KRMatrixCode::quaternionSLERP(slerp, a, b, t);
        KRMatrixCode::quaternionSLERP(slerpRef, a, minusB, t);
        expectNear(lerp, lerpRef, 4, 1e-15, "LERP");
        expectNear(slerp, slerpRef, 4, 1e-15, "SLERP");
        double norm = 0;
        for (double v : slerp) {
            norm += v * v;
        }
        // Spherical interpolation keeps unit length for every t, so its result can be used as a
        // rotation without normalising.
        EXPECT_NEAR(norm, 1.0, 1e-14);
    }
    const float af[4] = {1, 0, 0, 0};
    const float bf[4] = {0, 1, 0, 0};
    float out[4];
    KRMatrixCode::quaternionLERP(out, af, bf, 0.25f);
    // Linear interpolation does not normalise: a quarter of the way gives (0.75, 0.25, 0, 0),
    // whose squared length is 0.625. Callers that need a rotation must normalise it.
    const float lerpExpected[4] = {0.75f, 0.25f, 0, 0};
    expectNear(out, lerpExpected, 4, 0.0, "float LERP");
}

TEST(KRMatrixCodeRotationTest, SphericalInterpolationEndsAndMiddle) {
    const float a[4] = {1, 0, 0, 0};
    const float b[4] = {0, 1, 0, 0};
    // a and b are 90 degrees apart as four-dimensional vectors, so halfway both weights are sin(45
    // degrees) / sin(90 degrees), about 0.7071.
    const float s = float(std::sin(kPi / 4));
    struct Case {
        float t;
        float expected[4];
    };
    for (const Case& c : {Case{0.5f, {s, s, 0, 0}}, Case{0.0f, {1, 0, 0, 0}}, Case{1.0f, {0, 1, 0, 0}}}) {
        float out[4];
        KRMatrixCode::quaternionSLERP(out, a, b, c.t);
        expectNear(out, c.expected, 4, 1e-6, "SLERP");
    }
    // Equal and opposite inputs give a, never NaN, also when rounding pushes
    // the dot product just past 1.
    double q[4];
    unitQuaternion(q, 0.3, 0.4, -0.5, 0.6);
    double opposite[4] = {-q[0], -q[1], -q[2], -q[3]};
    const double* others[] = {q, opposite};
    for (const double* other : others) {
        double out[4];
        // The angle between the inputs is 0 here, and the usual weights would divide by its sine.
        // The result must instead equal q exactly, also for the opposite input, which stands for
        // the same rotation.
        KRMatrixCode::quaternionSLERP(out, q, other, 0.4);
        expectNear(out, q, 4, 0.0, "equal or opposite");
    }
    // Nearly unit and nearly equal: the float dot product comes out above 1.
    const float af[4] = {0.5f, 0.5f, 0.5f, 0.5000001f};
    const float bf[4] = {0.5000001f, 0.5f, 0.5f, 0.5f};
    float dot;
    KRMatrixCode::dotQuaternions(&dot, af, bf);
    // Guards the premise: the dot product is about 1.0000001, and the arc cosine of anything above
    // 1 is NaN. Were it not above 1 on some platform, the check below would no longer cover that
    // case, so the test stops here.
    ASSERT_GT(dot, 1.0f);
    float out[4];
    KRMatrixCode::quaternionSLERP(out, af, bf, 0.5f);
    expectNear(out, af, 4, 0.0, "dot just above 1");
}

TEST(KRMatrixCodeRotationTest, FactorSplitsTranslationScaleAndRotation) {
    // T(1, 2, 3) * diag(2, 3, 4, 1)
    const double m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    double u[16], s[3], r[16], t[3], p[16];
    // The outputs are read only after success, hence ASSERT: on failure some of them would be
    // uninitialised.
    ASSERT_TRUE(KRMatrixCode::factor(u, s, r, t, p, m));
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double expectedS[3] = {2, 3, 4};
    const double expectedT[3] = {1, 2, 3};
    expectNear(s, expectedS, 3, 1e-15, "s");
    expectNear(t, expectedT, 3, 0.0, "t");
    expectNear(u, id, 16, 0.0, "u");
    expectNear(r, id, 16, 1e-15, "r");
    expectNear(p, id, 16, 0.0, "p");

    const float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float uf[16], sf[3], rf[16], tf[3], pf[16];
    ASSERT_TRUE(KRMatrixCode::factor(uf, sf, rf, tf, pf, mirror));
    // A mirror has a negative determinant, which no rotation can carry, so the sign goes into all
    // three scales. Then r is diag(1, -1, -1), a proper half turn about x, and r times the scales
    // gives back diag(-1, 1, 1).
    const float minusOnes[3] = {-1, -1, -1};
    const float flipped[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    expectNear(sf, minusOnes, 3, 0.0, "mirror s");
    expectNear(rf, flipped, 16, 0.0, "mirror r");

    // A rotated, scaled and translated matrix is rebuilt as T(t) * r * S(s).
    double rot[16], general[16];
    const double axis[3] = {1, 1, 0};
    const double scale[3] = {0.5, 2, 3};
    KRMatrixCode::setRotate(rot, axis, 0.8);
    std::copy(rot, rot + 16, general);
    // The order matters: scaling on the right acts on a vector first, then the rotation, and the
    // translation on the left comes last, so it is neither rotated nor scaled.
    KRMatrixCode::multRightByScale(general, scale);
    KRMatrixCode::multLeftByTranslate(general, expectedT);
    ASSERT_TRUE(KRMatrixCode::factor(u, s, r, t, p, general));
    expectNear(s, scale, 3, 1e-14, "general s");
    expectNear(r, rot, 16, 1e-14, "general r");
}

TEST(KRMatrixCodeRotationTest, FactorOfASingularMatrixFails) {
    // The second column is zero, so the matrix flattens space and its determinant is 0.
    const double m[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    double u[16], s[3], r[16], t[3], p[16];
    // The value 7 marks u, s and r so that the checks at the end can prove a failed call left them
    // alone. In contrast, t and p are filled before the failure is found and are not marked.
    std::fill(u, u + 16, 7.0);
    std::fill(s, s + 3, 7.0);
    std::fill(r, r + 16, 7.0);
    EXPECT_FALSE(KRMatrixCode::factor(u, s, r, t, p, m));
    const double expectedT[3] = {4, 5, 6};
    expectNear(t, expectedT, 3, 0.0, "t is written");
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_TRUE(std::all_of(u, u + 16, [](double v) { return v == 7.0; }));
    EXPECT_TRUE(std::all_of(s, s + 3, [](double v) { return v == 7.0; }));
    EXPECT_TRUE(std::all_of(r, r + 16, [](double v) { return v == 7.0; }));
}

TEST(KRMatrixCodeRotationTest, JacobiStartStateOnly) {
    const float m[16] = {5, 1, 2, 0, 1, -3, 4, 0, 2, 4, 7, 0, 0, 0, 0, 1};
    float values[3];
    float vectors[3][3];
    // Starts at 9 so that the 0 checked below must have been written by the call.
    int count = 9;
    KRMatrixCode::jacobi4x4f(values, vectors, count, m);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[1], -3.0f);
    EXPECT_EQ(values[2], 7.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(vectors[i][j], i == j ? 1.0f : 0.0f);
        }
    }
}

TEST(KRMatrixCodeRotationTest, ClosedFormEigenValues) {
    struct Case {
        double m[6];  // m00, m01, m02, m11, m12, m22
        double expected[3];
    };
    // Only the upper triangle is passed, in the order m00, m01, m02, m11, m12, m22. In {2, 1, 0,
    // 2, 0, 5} the block with 2 on the diagonal and 1 beside it has the eigenvalues 2 - 1 and 2 +
    // 1, and 5 stands alone.
    const Case cases[] = {
        {{3, 0, 0, 1, 0, 2}, {1, 2, 3}}, {{2, 0, 0, 2, 0, 2}, {2, 2, 2}},
        {{1, 0, 0, 1, 0, 4}, {1, 1, 4}}, {{4, 0, 0, 4, 0, 1}, {1, 4, 4}},
        {{2, 1, 0, 2, 0, 5}, {1, 3, 5}}, {{-4, 0, 0, 1, 0, 2}, {1, 2, -4}},  // ordered by |value|
    };
    for (const Case& c : cases) {
        double l0, l1, l2;
        KRMatrixCode::computeEigenValuesSymmetric3x3(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], l0, l1, l2);
        EXPECT_NEAR(l0, c.expected[0], 1e-12);
        EXPECT_NEAR(l1, c.expected[1], 1e-12);
        EXPECT_NEAR(l2, c.expected[2], 1e-12);
    }
    // Near multiple roots rounding pushes the intermediate quantities out of
    // the square root's and the arc cosine's domains; the values stay finite.
    struct Rounding {
        double m[6];
        double expected[3];
        const char* what;
    };
    const Rounding rounding[] = {
        {{0.30000000000099997, 1e-16, 3e-17, 0.3, -1e-17, 0.300000001}, {0.3, 0.3, 0.3}, "triple root"},
        {{-0.18665889548303893, -1e-09, -1e-15, 1.5139638776824338, -1e-09, -0.18665889548203793},
         {-0.186658895, -0.186658895, 1.51396387768},
         "double root"},
    };
    for (const Rounding& c : rounding) {
        double l[3];
        KRMatrixCode::computeEigenValuesSymmetric3x3(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], l[0], l[1], l[2]);
        for (int i = 0; i < 3; ++i) {
            // The expected values are rounded, by up to 1e-9 in the first case, so the tolerance
            // is wider than above. A NaN would fail the comparison, which is how finiteness is
            // checked.
            EXPECT_NEAR(l[i], c.expected[i], 1e-8) << c.what << " " << i;
        }
    }
}

TEST(KRMatrixCodeRotationTest, JacobiDecompositionOfADiagonalMatrix) {
    const double r0[3] = {3, 0, 0};
    const double r1[3] = {0, -1, 0};
    const double r2[3] = {0, 0, 2};
    const double* rows[3] = {r0, r1, r2};
    double values[3];
    double vectors[3][3];
    int count = -1;
    // The arguments after the rows ask for sorting, allow at most 50 sweeps and set the threshold
    // 1e-12. A diagonal matrix needs no sweep, so the count is 0, yet sorting still has to happen.
    KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(values, vectors, count, rows, true, 50, 1e-12);
    EXPECT_EQ(count, 0);
    const double expected[3] = {-1, 2, 3};
    // Gives the original row each sorted value came from: -1 from row 1, 2 from row 2 and 3 from
    // row 0. The vectors must be reordered along with their values.
    const int axis[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(values[i], expected[i]);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(vectors[i][j], j == axis[i] ? 1.0 : 0.0);
        }
    }
}

TEST(KRMatrixCodeRotationTest, JacobiDecompositionSatisfiesTheEigenEquation) {
    const double a[3][3] = {{4, 1, -2}, {1, 2, 0.5}, {-2, 0.5, -3}};
    const double* rows[3] = {a[0], a[1], a[2]};
    for (bool sort : {false, true}) {
        double values[3];
        double vectors[3][3];
        int count = 0;
        KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(values, vectors, count, rows, sort, 50, 1e-14);
        EXPECT_GT(count, 0);
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) {
                // Row k of vectors is the eigenvector for values[k], so this is component i of the
                // matrix times that vector, which must equal the value times the same component.
                const double av = a[i][0] * vectors[k][0] + a[i][1] * vectors[k][1] + a[i][2] * vectors[k][2];
                EXPECT_NEAR(av, values[k] * vectors[k][i], 1e-10) << "pair " << k;
            }
            // The vectors must also be of unit length and perpendicular to each other. Without
            // this check, vectors of zeros would satisfy the eigen equation.
            for (int l = 0; l < 3; ++l) {
                const double d =
                    vectors[k][0] * vectors[l][0] + vectors[k][1] * vectors[l][1] + vectors[k][2] * vectors[l][2];
                EXPECT_NEAR(d, k == l ? 1.0 : 0.0, 1e-12);
            }
        }
        if (sort) {
            // The order is by magnitude, so a negative value can stand after a smaller positive
            // one.
            EXPECT_LE(std::fabs(values[0]), std::fabs(values[1]));
            EXPECT_LE(std::fabs(values[1]), std::fabs(values[2]));
        }
    }
    // No sweep allowed: the start state.
    double values[3];
    double vectors[3][3];
    int count = 5;
    KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(values, vectors, count, rows, false, 0, 1e-14);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], 4.0);
    EXPECT_EQ(values[2], -3.0);
}

TEST(KRMatrixCodeRotationTest, FastInverseSquareRoot) {
    EXPECT_EQ(KRMatrixCode::invSqrt(1.0f, 0), 0.998046875f);
    // One Newton step, y * (1.5 - 0.5 * x * y * y), turns the estimate 0.998046875 into
    // 0.99999428, so the default matches a single step.
    EXPECT_NEAR(KRMatrixCode::invSqrt(1.0f), 0.99999428f, 1e-7);
    EXPECT_NEAR(KRMatrixCode::msqrt(4.0f), 2.0f, 1e-4);
    for (float x : {1e-30f, 0.01f, 0.7f, 3.0f, 123.456f, 1e20f}) {
        const double exact = 1.0 / std::sqrt(double(x));
        // The table reads six mantissa bits: the estimate is within 1/128.
        EXPECT_NEAR(KRMatrixCode::invSqrt(x, 0) / exact, 1.0, 1.0 / 128) << x;
        // A Newton step turns a relative error e into about 1.5 * e * e. From 1/128 that gives
        // about 9.2e-5, just inside 1e-4; further steps soon reach the limit of float precision.
        EXPECT_NEAR(KRMatrixCode::invSqrt(x) / exact, 1.0, 1e-4) << x;
        EXPECT_NEAR(KRMatrixCode::invSqrt(x, 3) / exact, 1.0, 1e-6) << x;
        // The square root times the exact inverse square root must be 1, which makes the check
        // relative and so usable from 1e-30 to 1e20.
        EXPECT_NEAR(KRMatrixCode::msqrt(x, 2) * exact, 1.0, 1e-6) << x;
    }
}

TEST(KRMatrixCodeRotationTest, InverseSquareRootTable) {
    const unsigned char* table = KRMatrixCode::initInvSqrtTable();
    ASSERT_NE(table, nullptr);
    // The returned pointer is the class's own table, not a copy, so callers must not free it.
    EXPECT_EQ(table, KRMatrixCode::m_invSqrtTable);
    const int first[8] = {106, 103, 100, 98, 95, 92, 90, 87};
    // Covers the entries 60 to 69, on both sides of index 64, where the values jump from 1 to 255.
    const int middle[10] = {4, 3, 2, 1, 255, 252, 248, 244, 240, 237};
    const int last[4] = {112, 110, 109, 107};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i], first[i]) << i;
    }
    for (int i = 0; i < 10; ++i) {
        // Addition binds tighter than the stream operator, so a failure prints the table index 60
        // + i.
        EXPECT_EQ(table[60 + i], middle[i]) << 60 + i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[124 + i], last[i]) << 124 + i;
    }
}
