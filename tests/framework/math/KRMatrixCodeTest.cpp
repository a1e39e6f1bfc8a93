/*
 * Checks 3x3 and 4x4 column-major matrix routines in float and double: inverses, products,
 * rotations, scales, translations, projections, vector transforms and copies. The tests share just
 * the constants and helpers of the unnamed namespace; each test works on local arrays, so their
 * order does not matter. A typical test loads a constant matrix, runs one routine and compares the
 * result with the general product or inverse, or with numbers worked out by hand. Output arrays
 * are often filled with a marker value first, which shows whether a routine writes an element or
 * leaves it alone.
 */
#include "framework/math/KRMatrixCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// The diagonal of a 4x4 array lies at 0, 5, 10 and 15, the multiples of 5, so one test on i serves
// both storage orders.
template <typename T>
void identity(T* m) {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
}

// Both sides are widened to double, so one template serves float and double. A tol of 0.0 demands
// equal values, though 0 and -0 still match.
template <typename T>
void expectNear(const T* actual, const T* expected, int n, double tol, const char* what) {
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(double(actual[i]), double(expected[i]), tol) << what << " element " << i;
    }
}

template <typename T>
void expectIdentity(const T* m, double tol, const char* what) {
    T id[16];
    identity(id);
    expectNear(m, id, 16, tol, what);
}

// A general affine matrix (rotation, non-uniform scale and translation) and a
// projective one, column-major.
const double kAffine[16] = {2, 0.5, -1, 0, 0.25, 3, 0.5, 0, 1, -0.5, 1.5, 0, 4, -2, 7, 1};
// The bottom row is elements 3, 7, 11 and 15, here 0.5, 0.25, -0.5 and 3, so w depends on the
// point. The entries of both constants are exact in float, which lets float and double runs share
// one expected result.
const double kProjective[16] = {1, 2, 0, 0.5, -1, 1, 3, 0.25, 0, 1, 1, -0.5, 2, 0, 1, 3};

// Converts element by element, so a double constant can feed either precision.
template <typename T>
void load(T* out, const double* in) {
    for (int i = 0; i < 16; ++i) {
        out[i] = T(in[i]);
    }
}

}  // namespace

TEST(KRMatrixCodeTest, InverseMatrixTimesMatrixIsTheIdentity) {
    // Element 0 zero (pivoting needed), projective, affine, and a
    // permutation whose inverse is its transpose, exactly.
    const double permutation[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (const double* m : {kAffine, kProjective, permutation}) {
        double md[16], invd[16], prodd[16];
        float mf[16], invf[16], prodf[16];
        load(md, m);
        load(mf, m);
        ASSERT_TRUE(KRMatrixCode::inverseMatrix(invd, md));
        ASSERT_TRUE(KRMatrixCode::inverseMatrix(invf, mf));
        // The double run multiplies M * M^-1 and the float run M^-1 * M, so the inverse is tried
        // from both sides.
        KRMatrixCode::multMatrices(prodd, md, invd);
        KRMatrixCode::multMatrices(prodf, invf, mf);
        expectIdentity(prodd, 1e-12, "double");
        expectIdentity(prodf, 1e-5, "float");
    }
    // A permutation holds nothing but zeros and ones, so its inverse can be compared exactly. For
    // example the 1 at element 1 (row 1, column 0) must turn up at element 4 (row 0, column 1).
    double inv[16], transposed[16];
    ASSERT_TRUE(KRMatrixCode::inverseMatrix(inv, permutation));
    KRMatrixCode::transpose(transposed, permutation);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(inv[i], transposed[i]) << i;
    }
}

TEST(KRMatrixCodeTest, SingularInversesFailAndKeepTheOutput) {
    double m[16];
    load(m, kAffine);
    m[4] = m[5] = m[6] = m[7] = 0;  // zero column
    double out[16];
    // 42 occurs nowhere in the input, so a single element written before the singularity is
    // noticed would show up below.
    std::fill(out, out + 16, 42.0);
    EXPECT_FALSE(KRMatrixCode::inverseMatrix(out, m));
    float mf[16], outf[16];
    load(mf, m);
    std::fill(outf, outf + 16, 42.0f);
    EXPECT_FALSE(KRMatrixCode::inverseMatrix(outf, mf));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], 42.0);
        EXPECT_EQ(outf[i], 42.0f);
    }

    // The second triple is twice the first, (2, 4, 6) = 2 * (1, 2, 3), so the determinant is 0
    // whether the triples are taken as rows or columns.
    const double singular3[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double out3[9];
    std::fill(out3, out3 + 9, 7.0);
    EXPECT_FALSE(KRMatrixCode::inverseMatrix3x3(out3, singular3));
    EXPECT_TRUE(std::all_of(out3, out3 + 9, [](double v) { return v == 7.0; }));
}

TEST(KRMatrixCodeTest, InverseMatrix3x3) {
    // The determinant is -7, so the inverse exists, but elimination that divided by element 0
    // without a row or column swap would divide by zero.
    const double a[9] = {0, 2, 1, 1, 0, 0, 3, 1, 4};  // element 0 zero
    double inv[9], prod[9];
    ASSERT_TRUE(KRMatrixCode::inverseMatrix3x3(inv, a));
    KRMatrixCode::multMatrices3x3(prod, a, inv);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expectNear(prod, id, 9, 1e-12, "A * A^-1");
}

TEST(KRMatrixCodeTest, LinearAndAffineInverses) {
    float m[16], out[16], prod[16];
    load(m, kAffine);
    m[3] = 5;  // the bottom row is not read
    // The marker 9 makes the identity check below also prove that inverseAffine fills the whole
    // output, bottom row included.
    std::fill(out, out + 16, 9.0f);
    ASSERT_TRUE(KRMatrixCode::inverseAffine(out, m));
    // multMatrices is the full product and does use the bottom row, so the 5 has to go before M is
    // multiplied by its affine inverse.
    m[3] = 0;
    KRMatrixCode::multMatrices(prod, m, out);
    expectIdentity(prod, 1e-5, "M * inverseAffine(M)");

    std::fill(out, out + 16, 9.0f);
    // inverse3 inverts just the upper-left 3x3 part L and writes a matrix with no translation,
    // where inverseAffine also undoes the translation.
    ASSERT_TRUE(KRMatrixCode::inverse3(out, m));
    EXPECT_EQ(out[12], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
    // With the translation (4, -2, 7) still in m, the product would carry it in its last column
    // and not be the identity.
    m[12] = m[13] = m[14] = 0;
    KRMatrixCode::multMatrices(prod, m, out);
    expectIdentity(prod, 1e-5, "L * inverse3(L)");

    // A singular linear part: false, and the output is the identity.
    double sing[16];
    load(sing, kAffine);
    // Clearing the third column makes L singular. Unlike inverseMatrix, which keeps the old output
    // on failure, these two routines return false and overwrite the output with the identity.
    sing[8] = sing[9] = sing[10] = 0;
    double outd[16];
    std::fill(outd, outd + 16, 9.0);
    EXPECT_FALSE(KRMatrixCode::inverseAffine(outd, sing));
    expectIdentity(outd, 0.0, "failed inverseAffine");
    std::fill(outd, outd + 16, 9.0);
    EXPECT_FALSE(KRMatrixCode::inverse3(outd, sing));
    expectIdentity(outd, 0.0, "failed inverse3");
}

// For a rotation plus translation the inverse can be had by transposing the rotation and turning
// the negated translation by it; the general inverse serves as the reference.
TEST(KRMatrixCodeTest, RigidInverseAgreesWithTheGeneralInverse) {
    const double axis[3] = {1, 2, -0.5};
    const double t[3] = {3, -1, 2};
    double m[16];
    KRMatrixCode::setRotate(m, axis, 0.7);
    // Multiplying the translation from the left puts t unrotated into elements 12 to 14, after the
    // rotation has filled the matrix.
    KRMatrixCode::multLeftByTranslate(m, t);
    double general[16], rigid[16];
    ASSERT_TRUE(KRMatrixCode::inverseMatrix(general, m));
    // inverseRotateAndTr does not write the bottom row, so the caller must supply 0, 0, 0, 1
    // beforehand; without this line those elements would be uninitialised.
    identity(rigid);
    ASSERT_TRUE(KRMatrixCode::inverseRotateAndTr(rigid, m));
    expectNear(rigid, general, 16, 1e-12, "rigid inverse");
}

TEST(KRMatrixCodeTest, PartialWritersKeepTheElementsTheyDoNotList) {
    float m[16];
    load(m, kAffine);
    // The bottom row (3, 7, 11, 15) and the translation (12 to 14). A caller who needs a complete
    // matrix has to set these before or after the call.
    const int kept[] = {3, 7, 11, 12, 13, 14, 15};
    const int keptByRigid[] = {3, 7, 11, 15};
    auto prefilled = [](float* out) { std::fill(out, out + 16, -3.0f); };

    float out[16];
    prefilled(out);
    KRMatrixCode::transposeAffine(out, m);
    for (int i : kept) {
        EXPECT_EQ(out[i], -3.0f) << "transposeAffine " << i;
    }
    // Two samples of the transposed 3x3 part: element 1 takes 0.25 from element 4, and element 8
    // takes -1 from element 2.
    EXPECT_EQ(out[1], m[4]);
    EXPECT_EQ(out[8], m[2]);
    prefilled(out);
    // kAffine is not a rotation, yet the call returns true: the result is no evidence that the
    // input was orthonormal.
    EXPECT_TRUE(KRMatrixCode::inverseRotate(out, m));
    for (int i : kept) {
        EXPECT_EQ(out[i], -3.0f) << "inverseRotate " << i;
    }
    // The translation is written this time, so just the bottom row must survive. For kAffine the
    // element 13 checked last is -(4 * 0.25 - 2 * 3 + 7 * 0.5) = 1.5.
    prefilled(out);
    EXPECT_TRUE(KRMatrixCode::inverseRotateAndTr(out, m));
    for (int i : keptByRigid) {
        EXPECT_EQ(out[i], -3.0f) << "inverseRotateAndTr " << i;
    }
    // Translation r = -(t . column r of L).
    EXPECT_FLOAT_EQ(out[13], -(m[12] * m[4] + m[13] * m[5] + m[14] * m[6]));
}

TEST(KRMatrixCodeTest, ScaleAndTranslateInverses) {
    // Powers of two have exact reciprocals (0.5, 0.25, 0.125), which permits a tolerance of 0.
    const float s[3] = {2, 4, 8};
    float m[16], out[16];
    KRMatrixCode::setScale(m, s);
    std::fill(out, out + 16, 5.0f);
    ASSERT_TRUE(KRMatrixCode::inverseScale(out, m));
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1};
    expectNear(out, expected, 16, 0.0, "inverseScale");

    // One zero factor makes the scale impossible to invert. Both forms then return false and
    // change nothing, not even the elements whose reciprocals exist.
    m[5] = 0;
    std::fill(out, out + 16, 5.0f);
    EXPECT_FALSE(KRMatrixCode::inverseScale(out, m));
    EXPECT_TRUE(std::all_of(out, out + 16, [](float v) { return v == 5.0f; }));
    float before[16];
    std::copy(m, m + 16, before);
    EXPECT_FALSE(KRMatrixCode::inverseScale(m));
    expectNear(m, before, 16, 0.0, "failed in-place inverseScale");

    double md[16];
    load(md, kAffine);
    double orig[16];
    std::copy(md, md + 16, orig);
    // The in-place form replaces elements 0, 5 and 10 by their reciprocals, here 2, 3 and 1.5, and
    // keeps the shear and translation. On a matrix that is not a pure scale the result is
    // therefore not the true inverse.
    ASSERT_TRUE(KRMatrixCode::inverseScale(md));
    EXPECT_DOUBLE_EQ(md[0], 0.5);
    EXPECT_DOUBLE_EQ(md[5], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(md[10], 1.0 / 1.5);
    for (int i = 0; i < 16; ++i) {
        if (i != 0 && i != 5 && i != 10) {
            EXPECT_EQ(md[i], orig[i]) << i;
        }
    }

    const double t[3] = {1, 2, 3};
    double tr[16];
    KRMatrixCode::setTranslate(tr, t);
    tr[1] = 0.5;  // a non-translation element, left alone
    // In place, just the signs of elements 12 to 14 change: (1, 2, 3) becomes (-1, -2, -3), and
    // the 0.5 at element 1 stays.
    ASSERT_TRUE(KRMatrixCode::inverseTranslate(tr));
    const double expectedTr[16] = {1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    expectNear(tr, expectedTr, 16, 0.0, "in-place inverseTranslate");
    double outTr[16];
    // The two-argument form builds a plain translation matrix instead. The 0.5 in the source does
    // not reach the output, and (-1, -2, -3) flips back to (1, 2, 3).
    ASSERT_TRUE(KRMatrixCode::inverseTranslate(outTr, tr));
    const double backTr[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    expectNear(outTr, backTr, 16, 0.0, "inverseTranslate");
}

TEST(KRMatrixCodeTest, ProjectiveTransformDividesByW) {
    float m[16];
    load(m, kAffine);
    const float p[3] = {1, -2, 0.5f};
    float affine[3], out[3];
    // Taken while element 15 is still 1, as the undivided reference: for p = (1, -2, 0.5) it is
    // (6, -7.75, 5.75).
    KRMatrixCode::multAffineMatrixVec3f(affine, m, p);

    // The rest of the bottom row is 0, so w is 2 for any finite point and the expected image is
    // (3, -3.875, 2.875).
    m[15] = 2;
    KRMatrixCode::multMatrixVec3f(out, m, p);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(out[i], affine[i] / 2) << i;
    }
    // Takes a 3D point but writes two components, so the output array needs room for just x and y.
    float out2[2];
    KRMatrixCode::multMatrixVec2fVec3f(out2, m, p);
    EXPECT_FLOAT_EQ(out2[0], affine[0] / 2);
    EXPECT_FLOAT_EQ(out2[1], affine[1] / 2);

    // Now w is 0 for p. The transforms must return zeros rather than divide and yield infinities.
    m[15] = 0;
    KRMatrixCode::multMatrixVec3f(out, m, p);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    const double pd[3] = {1, -2, 0.5};
    // Starting from ones shows that the zeros are really written. These calls pair a float matrix
    // with double vectors.
    double outd[3] = {1, 1, 1};
    KRMatrixCode::multMatrixVec3d(outd, m, pd);
    EXPECT_EQ(outd[0], 0.0);
    EXPECT_EQ(outd[2], 0.0);
    double out2d[2] = {1, 1};
    KRMatrixCode::multMatrixVec2dVec3d(out2d, m, pd);
    EXPECT_EQ(out2d[0], 0.0);
    EXPECT_EQ(out2d[1], 0.0);
}

TEST(KRMatrixCodeTest, VectorTransformsAgreeWithTheMatrixProduct) {
    double md[16];
    load(md, kProjective);
    float mf[16];
    load(mf, kProjective);
    const double p4[4] = {0.5, -1, 2, 1};
    double out4[4];
    KRMatrixCode::multMatrixVec4d(out4, md, p4);
    // The product written out by hand, giving (3.5, 2, 0, 2) for this point.
    const double expected[4] = {md[0] * 0.5 - md[4] + md[8] * 2 + md[12], md[1] * 0.5 - md[5] + md[9] * 2 + md[13],
                                md[2] * 0.5 - md[6] + md[10] * 2 + md[14], md[3] * 0.5 - md[7] + md[11] * 2 + md[15]};
    expectNear(out4, expected, 4, 1e-12, "multMatrixVec4d");
    const float p4f[4] = {0.5f, -1, 2, 1};
    float out4f[4];
    KRMatrixCode::multMatrixVec4f(out4f, mf, p4f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out4f[i], expected[i], 1e-5);
    }

    double out3[3], mixed[3];
    // The three-component forms read p4 as a point with an implied w of 1 and divide by the
    // resulting w: (3.5, 2, 0) / 2 = (1.75, 1, 0).
    KRMatrixCode::multMatrixVec3d(out3, md, p4);
    // A float matrix still reaches 1e-12 here because its entries are exact in float and the
    // arithmetic runs in double.
    KRMatrixCode::multMatrixVec3d(mixed, mf, p4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out3[i], expected[i] / expected[3], 1e-12);
        EXPECT_NEAR(mixed[i], expected[i] / expected[3], 1e-12);
    }

    double dir[3], dirMixed[3], pt[3];
    // A direction leaves out the translation (2, 0, 1), giving (1.5, 2, -1). The affine forms also
    // ignore the bottom row, so the point result below is the undivided (3.5, 2, 0).
    KRMatrixCode::multAffineMatrixVec3dAsDir(dir, md, p4);
    KRMatrixCode::multAffineMatrixVec3dAsDir(dirMixed, mf, p4);
    KRMatrixCode::multAffineMatrixVec3d(pt, mf, p4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(dir[i], expected[i] - md[12 + i], 1e-12);
        EXPECT_NEAR(dirMixed[i], expected[i] - md[12 + i], 1e-12);
        EXPECT_NEAR(pt[i], expected[i], 1e-12);
    }
}

TEST(KRMatrixCodeTest, FloatTransformsAccumulateInDouble) {
    // x' = p.x + p.y - 2^24 (through the translation for points, through the
    // third column for directions): in float 2^24 + 1 rounds back to 2^24
    // and the sum would be 0.
    const float big = 16777216.0f;
    float m[16];
    identity(m);
    // Element 4 is row 0 of column 1, so it adds p.y to x'. With p = (2^24, 1, 0) the exact sum is
    // 2^24 + 1 - 2^24 = 1.
    m[4] = 1;
    m[12] = -big;
    const float p[3] = {big, 1, 0};
    float out[3];
    KRMatrixCode::multAffineMatrixVec3f(out, m, p);
    EXPECT_EQ(out[0], 1.0f);
    KRMatrixCode::multMatrixVec3f(out, m, p);
    EXPECT_EQ(out[0], 1.0f);
    float out4[4];
    const float p4[4] = {big, 1, 0, 1};
    KRMatrixCode::multMatrixVec4f(out4, m, p4);
    EXPECT_EQ(out4[0], 1.0f);
    // Directions skip the translation, so the large negative term has to come from column 2 with z
    // = 2^24. Element 12 still holds -2^24, and adding it by mistake would spoil the result.
    m[8] = -1;
    const float d[3] = {big, 1, big};
    KRMatrixCode::multAffineMatrixVec3fAsDir(out, m, d);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(KRMatrixCodeTest, AxisRotationNormalisesItsAxis) {
    struct Case {
        double axis[3];
        // True where the axis is too short to normalise, so that the result must be the exact
        // identity whatever the angle.
        bool identity;
    };
    // Both the zero axis and one of length 1e-8 count as too short. The axis (0, 0, 2) must be
    // scaled to unit length, or the turn would not be a pure rotation.
    for (const Case& c : {Case{{0, 0, 0}, true}, Case{{1e-8, 0, 0}, true}, Case{{0, 0, 2}, false}}) {
        float axisf[3] = {float(c.axis[0]), float(c.axis[1]), float(c.axis[2])};
        float mf[16];
        double md[16];
        std::fill(mf, mf + 16, 3.0f);
        KRMatrixCode::setRotate(mf, axisf, float(kPi / 2));
        KRMatrixCode::setRotate(md, c.axis, kPi / 2);
        if (c.identity) {
            expectIdentity(mf, 0.0, "short axis, float");
            expectIdentity(md, 0.0, "short axis, double");
            continue;
        }
        // A positive quarter turn about z carries x onto y, which fixes the sign convention:
        // sin(90 degrees) = 1 stands at element 1 and -1 at element 4.
        const float x[3] = {1, 0, 0};
        float y[3];
        KRMatrixCode::multAffineMatrixVec3f(y, mf, x);
        const float expected[3] = {0, 1, 0};
        expectNear(y, expected, 3, 1e-6, "float rotation");
        EXPECT_EQ(mf[12], 0.0f);
        EXPECT_EQ(mf[15], 1.0f);
        EXPECT_NEAR(md[1], 1.0, 1e-15);
        EXPECT_NEAR(md[4], -1.0, 1e-15);
    }
}

// The two-argument setRotate takes three angles in radians, one for each coordinate axis, unlike
// the overload with an axis and a single angle.
TEST(KRMatrixCodeTest, EulerRotationAppliesXThenYThenZ) {
    struct Case {
        double angles[3];
        double in[3];
        double out[3];
    };
    const double h = kPi / 2;
    // The last case settles the order. X first takes y to z and Y then takes z to x, giving (1, 0,
    // 0); with Y first, y would stay put and X would move it to (0, 0, 1).
    const Case cases[] = {
        {{h, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, h}, {1, 0, 0}, {0, 1, 0}},
        {{0, h, 0}, {0, 0, 1}, {1, 0, 0}},
        {{h, h, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        double m[16], out[3];
        KRMatrixCode::setRotate(m, c.angles);
        KRMatrixCode::multAffineMatrixVec3d(out, m, c.in);
        expectNear(out, c.out, 3, 1e-15, "Euler rotation");
        float anglesf[3] = {float(c.angles[0]), float(c.angles[1]), float(c.angles[2])};
        float mf[16];
        KRMatrixCode::setRotate(mf, anglesf);
        // The float overload is held against the double matrix, which the vector check above has
        // just covered.
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(mf[i], m[i], 1e-6) << i;
        }
    }
}

TEST(KRMatrixCodeTest, SingleAxisCompositionsAreExactProducts) {
    // A matrix with a non-trivial bottom row: the in-place rotations must be
    // the full products.
    using InPlace = void (*)(double*, double);
    struct Case {
        // The pointer type selects the double overload of each function named in the table.
        InPlace apply;
        double axis[3];
        // True for R * M, which mixes rows of M, and false for M * R, which mixes its columns.
        bool left;
    };
    const Case cases[] = {
        {KRMatrixCode::multLeftByRotateX, {1, 0, 0}, true},   {KRMatrixCode::multLeftByRotateY, {0, 1, 0}, true},
        {KRMatrixCode::multLeftByRotateZ, {0, 0, 1}, true},   {KRMatrixCode::multRightByRotateX, {1, 0, 0}, false},
        {KRMatrixCode::multRightByRotateY, {0, 1, 0}, false}, {KRMatrixCode::multRightByRotateZ, {0, 0, 1}, false},
    };
    const double angle = 0.4;
    for (const Case& c : cases) {
        double m[16], r[16], expected[16];
        // Reloaded for each case because apply overwrites m. The bottom row matters for right
        // rotations: about z, element 3 becomes cos(0.4) * 0.5 + sin(0.4) * 0.25, about 0.558, so
        // a version that skipped that row would leave 0.5.
        load(m, kProjective);
        KRMatrixCode::setRotate(r, c.axis, angle);
        if (c.left) {
            KRMatrixCode::multMatrices(expected, r, m);
        } else {
            KRMatrixCode::multMatrices(expected, m, r);
        }
        c.apply(m, angle);
        expectNear(m, expected, 16, 1e-14, c.left ? "left rotation" : "right rotation");
    }
    // Float overloads behave alike.
    float mf[16], rf[16], ef[16];
    load(mf, kProjective);
    const float zf[3] = {0, 0, 1};
    // The expected product has to be formed before mf is rotated in place.
    KRMatrixCode::setRotate(rf, zf, 0.4f);
    KRMatrixCode::multMatrices(ef, mf, rf);
    KRMatrixCode::multRightByRotateZ(mf, 0.4f);
    expectNear(mf, ef, 16, 1e-5, "float right rotation");
}

TEST(KRMatrixCodeTest, AffineCompositionsMatchTheProducts) {
    double m[16];
    load(m, kAffine);
    // Not of unit length, so multLeftByRotate and multRightByRotate must normalise the axis just
    // as setRotate does.
    const double axis[3] = {0.3, -1, 2};
    const double angle = 1.1;
    const double t[3] = {1, -2, 0.5};
    const double s[3] = {2, 0.5, -3};
    double r[16], tr[16], sc[16];
    KRMatrixCode::setRotate(r, axis, angle);
    KRMatrixCode::setTranslate(tr, t);
    KRMatrixCode::setScale(sc, s);

    double expected[16], out[16];
    KRMatrixCode::multMatrices(expected, r, m);
    KRMatrixCode::multLeftByRotate(out, m, axis, angle);
    expectNear(out, expected, 16, 1e-13, "multLeftByRotate");
    KRMatrixCode::multMatrices(expected, m, r);
    KRMatrixCode::multRightByRotate(out, m, axis, angle);
    expectNear(out, expected, 16, 1e-13, "multRightByRotate");
    // Compared with the M * R still held in expected. The affine product can equal the full one
    // because both bottom rows are 0, 0, 0, 1.
    KRMatrixCode::multAffineMatrices(out, m, r);
    expectNear(out, expected, 16, 1e-13, "multAffineMatrices");

    // Pairs an in-place routine and the vector it takes (arg) with the matrix that stands for the
    // same operation (factor), so that one loop can check the four against the full product.
    struct Case {
        void (*apply)(double*, const double*);
        const double* arg;
        const double* factor;
        bool left;
        const char* name;
    };
    const Case cases[] = {
        {KRMatrixCode::multLeftByTranslate, t, tr, true, "multLeftByTranslate"},
        {KRMatrixCode::multRightByTranslate, t, tr, false, "multRightByTranslate"},
        {KRMatrixCode::multLeftByScale, s, sc, true, "multLeftByScale"},
        {KRMatrixCode::multRightByScale, s, sc, false, "multRightByScale"},
    };
    for (const Case& c : cases) {
        // apply works in place, so out starts from a fresh copy while m stays unchanged for the
        // reference product.
        std::copy(m, m + 16, out);
        c.apply(out, c.arg);
        if (c.left) {
            KRMatrixCode::multMatrices(expected, c.factor, m);
        } else {
            KRMatrixCode::multMatrices(expected, m, c.factor);
        }
        expectNear(out, expected, 16, 1e-13, c.name);
    }
}

TEST(KRMatrixCodeTest, LeftTranslateOnlyAddsToTheTranslation) {
    float m[16];
    load(m, kProjective);
    float before[16];
    std::copy(m, m + 16, before);
    const float t[3] = {1, 2, 3};
    KRMatrixCode::multLeftByTranslate(m, t);
    for (int i = 0; i < 16; ++i) {
        // With a projective matrix this differs from the full product T * M, which would add t
        // times the bottom row: element 12 goes from 2 to 2 + 1 = 3 here, but would become 2 + 1 *
        // 3 = 5 there.
        const float added = (i >= 12 && i <= 14) ? t[i - 12] : 0.0f;
        EXPECT_EQ(m[i], before[i] + added) << i;
    }
}

TEST(KRMatrixCodeTest, ProjectionSlidesAlongTheDirectionOntoThePlane) {
    const double n[3] = {0, 0, 1};
    const double dir[3] = {0, 0, 1};
    double m[16];
    std::fill(m, m + 16, 8.0);
    // The plane is n . x + d = 0, so n = (0, 0, 1) and d = -1 mean z = 1. Sliding (3, -4, 9) along
    // z gives (3, -4, 1).
    KRMatrixCode::setProjection(m, n, -1.0, dir);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[7], 0.0);
    EXPECT_EQ(m[11], 0.0);
    EXPECT_EQ(m[15], 1.0);
    const double p[3] = {3, -4, 9};
    double out[3];
    KRMatrixCode::multMatrixVec3d(out, m, p);
    const double expected[3] = {3, -4, 1};
    expectNear(out, expected, 3, 1e-15, "projection");

    // An oblique direction: the image lies on the plane and on the line.
    const float nf[3] = {1, 2, -1};
    const float dirf[3] = {0.5f, -1, 2};
    float mf[16];
    std::fill(mf, mf + 16, 8.0f);
    // Here n . p + d = 5 and n . dir = -3.5, so p moves by k = 5 / 3.5, about 1.43 times dir, to
    // about (1.714, -0.429, 3.857).
    KRMatrixCode::setProjection(mf, nf, 3.0f, dirf);
    EXPECT_EQ(mf[3], 0.0f);
    EXPECT_EQ(mf[15], 1.0f);
    const float pf[3] = {1, 1, 1};
    float of[3];
    KRMatrixCode::multAffineMatrixVec3f(of, mf, pf);
    EXPECT_NEAR(nf[0] * of[0] + nf[1] * of[1] + nf[2] * of[2] + 3.0f, 0.0f, 1e-5);
    // Recovers the step from x; y and z must have moved by the same multiple of dir for the image
    // to lie on the line.
    const float k = (of[0] - pf[0]) / dirf[0];
    EXPECT_NEAR(of[1] - pf[1], k * dirf[1], 1e-5);
    EXPECT_NEAR(of[2] - pf[2], k * dirf[2], 1e-5);

    // A direction parallel to the plane leaves the output as it was.
    const double parallel[3] = {1, 0, 0};
    // n . dir is 0 here: moving along x never changes z, so a point off the plane z = 1 cannot
    // reach it.
    std::fill(m, m + 16, 8.0);
    KRMatrixCode::setProjection(m, n, -1.0, parallel);
    EXPECT_TRUE(std::all_of(m, m + 16, [](double v) { return v == 8.0; }));
}

TEST(KRMatrixCodeTest, ColumnTimesRowWritesEveryElement) {
    const float c[3] = {1, 2, 3};
    const float r[3] = {4, 5, 6};
    float out[16];
    std::fill(out, out + 16, -1.0f);
    KRMatrixCode::multColRow(out, c, r);
    // The element at row r, column k is c[r] * r[k] of the arrays, at index r + 4 * k: element 6
    // is 3 * 5 = 15. The fourth row and column are those of the identity.
    const float expected[16] = {4, 8, 12, 0, 5, 10, 15, 0, 6, 12, 18, 0, 0, 0, 0, 1};
    expectNear(out, expected, 16, 0.0, "multColRow float");
    const double cd[3] = {1, 2, 3};
    const double rd[3] = {4, 5, 6};
    double outd[16];
    std::fill(outd, outd + 16, -1.0);
    KRMatrixCode::multColRow(outd, cd, rd);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(outd[i], double(expected[i])) << i;
    }
    double out3[9];
    KRMatrixCode::multColRow3x3(out3, cd, rd);
    // The same products packed without the fourth row, at index r + 3 * k, so 3 * 5 = 15 moves to
    // element 5.
    const double expected3[9] = {4, 8, 12, 5, 10, 15, 6, 12, 18};
    expectNear(out3, expected3, 9, 0.0, "multColRow3x3");
}

TEST(KRMatrixCodeTest, DeterminantAndElementWiseOperations) {
    double m[16];
    load(m, kProjective);
    double inv[16];
    ASSERT_TRUE(KRMatrixCode::inverseMatrix(inv, m));
    // The determinant of an inverse is the reciprocal of the determinant, so the two must multiply
    // to 1.
    EXPECT_NEAR(KRMatrixCode::det4(m) * KRMatrixCode::det4(inv), 1.0, 1e-12);
    // Exchanging two columns of the identity flips the sign of its determinant.
    const float swapXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(KRMatrixCode::det4(swapXY), -1.0f);
    // Triangular, so the determinant is the diagonal product 2 * 3 * 4 * 5 = 120 and the nines
    // contribute nothing.
    const double scaled[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 9, 9, 9, 5};
    EXPECT_EQ(KRMatrixCode::det4(scaled), 120.0);

    float a[16], b[16], out[16];
    load(a, kAffine);
    load(b, kProjective);
    KRMatrixCode::addMatrices(out, a, b);
    // The output is also an input here and in the neg call below, so these element-wise routines
    // must tolerate that overlap.
    KRMatrixCode::subMatrices(out, out, b);
    expectNear(out, a, 16, 1e-6, "add then sub");
    // Scaling by -2 and negating gives 2 * a: element 2 goes from -1 to 2 and then to -2, and abs
    // turns it into 2. b is reused as the output of abs.
    KRMatrixCode::multMatrixScalar(out, a, -2.0f);
    KRMatrixCode::neg(out, out);
    KRMatrixCode::abs(b, out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], 2 * a[i]);
        EXPECT_EQ(b[i], std::fabs(2 * a[i]));
    }
    double t[16];
    KRMatrixCode::transpose(t, m);
    EXPECT_EQ(t[1], m[4]);
    EXPECT_EQ(t[12], m[3]);
}

TEST(KRMatrixCodeTest, ThreeByThreeProducts) {
    const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    // Column 0 of b is (0, 1, 0), which picks column 1 of a, so the product starts with 4, 5, 6.
    const double b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // cyclic permutation
    double out[9];
    KRMatrixCode::multMatrices3x3(out, a, b);
    // Column c of A * B is A times column c of B.
    const double expected[9] = {4, 5, 6, 7, 8, 10, 1, 2, 3};
    expectNear(out, expected, 9, 0.0, "A * B");
    float af[9], tf[9];
    for (int i = 0; i < 9; ++i) {
        af[i] = float(a[i]);
    }
    KRMatrixCode::transposeMatrix3x3(tf, af);
    EXPECT_EQ(tf[1], af[3]);
    // Element 5 is row 2 of column 1 and must come from row 1 of column 2, which is element 1 + 3
    // * 2 = 7.
    EXPECT_EQ(tf[5], af[7]);
    EXPECT_EQ(tf[8], af[8]);
}

TEST(KRMatrixCodeTest, CopiesBetweenSizesAndPrecisions) {
    const double m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double m4[16];
    KRMatrixCode::copyMat3dToMat4d(m4, m3);
    // Widening to 4x4 inserts a zero after each column of three and adds 0, 0, 0, 1 as the last
    // column.
    const double expected4[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    expectNear(m4, expected4, 16, 0.0, "Mat3d to Mat4d");

    // The round trip can be exact because small integers survive the conversion to float.
    // Narrowing to 3x3 must skip elements 3, 7 and 11, or the zeros there would shift the later
    // values.
    float f4[16];
    KRMatrixCode::copyMat3dToMat4f(f4, m3);
    float f3[9];
    KRMatrixCode::copyMat4fToMat3f(f3, f4);
    double back3[9];
    KRMatrixCode::copyMat3fToMat3d(back3, f3);
    expectNear(back3, m3, 9, 0.0, "3d -> 4f -> 3f -> 3d");
    KRMatrixCode::copyMat4fToMat3d(back3, f4);
    expectNear(back3, m3, 9, 0.0, "Mat4f to Mat3d");
    KRMatrixCode::copyMat4dToMat3d(back3, expected4);
    expectNear(back3, m3, 9, 0.0, "Mat4d to Mat3d");

    KRMatrixCode::copyMat3dToMat3f(f3, m3);
    KRMatrixCode::copyMat3fToMat4f(f4, f3);
    double d4[16];
    KRMatrixCode::copyMat4fToMat4d(d4, f4);
    expectNear(d4, expected4, 16, 0.0, "3f -> 4f -> 4d");
    // 1/3 has no exact binary form, so this copy must round, and the result has to be the float
    // nearest to it.
    const double third[16] = {1.0 / 3.0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    KRMatrixCode::copyMat4dToMat4f(f4, third);
    EXPECT_EQ(f4[0], 1.0f / 3.0f);
}
