/*
 * Runs one set of tests over both the float and the double 4x4 matrix, then a few for the float
 * one alone. Elements are stored column by column, so the translation sits in m[12] to m[14] and
 * the bottom row in m[3], m[7], m[11] and m[15]. A matrix also carries a type number on which
 * inverse and isFront act; some methods set it and others leave it, and the tests pin down which.
 * FloatTwin and DoubleTwin supply the types and tolerances to the shared tests. Output matrices
 * are often filled with junk first, so that an element left unwritten shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/math/KRMatrix4d.h"
#include "framework/math/KRMatrix4f.h"

// The constants are usable at compile time, so no static initialiser can see
// them unset.
static_assert(KRMatrix4f::s_identity.m[0] == 1.0f && KRMatrix4f::s_identity.m[15] == 1.0f &&
                  KRMatrix4f::s_identity.m[12] == 0.0f && KRMatrix4f::s_identity.m_matrixType == 4,
              "float identity");
static_assert(KRMatrix4f::s_zero.m[0] == 0.0f && KRMatrix4f::s_zero.m_matrixType == 6, "float zero");
// The double identity is tagged 6 where the float one is tagged 4, although the elements are the
// same; a shared test therefore reads the expected type from s_identity.
static_assert(KRMatrix4d::s_identity.m[10] == 1.0 && KRMatrix4d::s_identity.m_matrixType == 6, "double identity");
static_assert(KRMatrix4d::s_zero.m[15] == 0.0 && KRMatrix4d::s_zero.m_matrixType == 6, "double zero");

namespace {

// What the shared tests need to know about each twin.
struct FloatTwin {
    using Mat = KRMatrix4f;
    using Vec = KRVec3f;
    using Quat = KRQuaternion;
    using T = float;
    // The base tolerance; tests multiply it by 10, 50 or 100 where more roundings add up.
    static constexpr double kTol = 2e-6;
    // The type that scaling along the axes yields, on which the twins disagree.
    static constexpr int kScaleType = 4;
};

struct DoubleTwin {
    using Mat = KRMatrix4d;
    using Vec = KRVec3d;
    using Quat = KRQuaternionD;
    using T = double;
    static constexpr double kTol = 1e-12;
    static constexpr int kScaleType = 6;
};

// M * (p, 1) divided by w, computed here independently of the kernel.
template <typename Mat, typename Vec>
Vec apply(const Mat& m, const Vec& p) {
    // Summed in double for both twins, so the check adds next to no rounding error of its own to a
    // float result.
    double out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = double(m.m[r]) * p.x + double(m.m[4 + r]) * p.y + double(m.m[8 + r]) * p.z + double(m.m[12 + r]);
    }
    // With a bottom row of 0, 0, 0, 1 this divides by 1. For a projective matrix the caller must
    // choose a point whose w is not 0.
    return Vec(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

template <typename Vec>
void expectVecNear(const Vec& actual, const Vec& expected, double tol, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

template <typename Mat>
void expectMatNear(const Mat& actual, const Mat& expected, double tol, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tol) << what << " element " << i;
    }
}

// Meant for output matrices: with NaN as the value, one leftover element spoils whatever is
// computed from it.
template <typename Mat>
Mat filledWith(double v) {
    Mat m;
    for (auto& e : m.m) {
        // decltype(e) is a reference type, so the reference has to be stripped before it can serve
        // as the cast target.
        e = static_cast<std::remove_reference_t<decltype(e)>>(v);
    }
    m.m_matrixType = 6;
    return m;
}

// The first three columns as vectors.
template <typename Vec, typename Mat>
Vec col(const Mat& m, int c) {
    // c = 3 reads m[12], m[13] and m[14], the translation; the bottom row is left out.
    return Vec(m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]);
}

// The fixture holds no state. TypeParam in a test body is one of the twins, hence the typename
// before its member types.
template <typename Twin>
class KRMatrix4TwinsTest : public ::testing::Test {};

using Twins = ::testing::Types<FloatTwin, DoubleTwin>;
TYPED_TEST_SUITE(KRMatrix4TwinsTest, Twins);

TYPED_TEST(KRMatrix4TwinsTest, DefaultIsTheIdentityWithTheIdentityType) {
    using Mat = typename TypeParam::Mat;
    const Mat m;
    EXPECT_TRUE(m.equals(Mat::s_identity));
    EXPECT_EQ(m.getMatrixType(), Mat::s_identity.getMatrixType());
    EXPECT_TRUE(m.isValid());
}

TYPED_TEST(KRMatrix4TwinsTest, TranslationAndItsInverse) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat m = Mat::translation(Vec(1, 2, 3));
    EXPECT_EQ(m.getMatrixType(), 1);
    expectVecNear(col<Vec>(m, 3), Vec(1, 2, 3), 0.0, "translation");
    bool ok = false;
    m.inverse(ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m.equals(Mat::translation(Vec(-1, -2, -3))));
    EXPECT_EQ(m.getMatrixType(), 1);
}

TYPED_TEST(KRMatrix4TwinsTest, InverseFollowsTheTypeHint) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    // Type 0 means identity: nothing is done and ok is not touched.
    Mat tagged = Mat::scale(Vec(2, 2, 2));
    tagged.setMatrixType(0);
    // Run once with true and once with false, since only both together show that ok is not
    // written.
    bool ok = true;
    tagged.inverse(ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(tagged.equals(Mat::scale(Vec(2, 2, 2))));
    ok = false;
    tagged.inverse(ok);
    EXPECT_FALSE(ok);

    // Type 2 takes the rigid shortcut (transpose), even on a matrix that is
    // not rigid: the hint is trusted.
    Mat rigidTagged = Mat::scale(Vec(2, 4, 8));
    rigidTagged.setMatrixType(2);
    rigidTagged.inverse(ok);
    EXPECT_TRUE(ok);
    // Transposing a diagonal matrix changes nothing, so 2, 4, 8 remain; a true inverse would hold
    // 0.5, 0.25 and 0.125.
    EXPECT_TRUE(rigidTagged.equals(Mat::scale(Vec(2, 4, 8))));

    // A singular general matrix reports failure and stays as it was.
    Mat zero = Mat::s_zero;
    ok = true;
    zero.inverse(ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(zero.equals(Mat::s_zero));
    EXPECT_EQ(zero.getMatrixType(), 6);
}

TYPED_TEST(KRMatrix4TwinsTest, InverseUndoesRigidAndGeneralTransforms) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat rigid;
    rigid.setRotationFromTo(Vec(1, 2, 3), Vec(-2, 0.5, 1), Vec(1, 1, 1), Vec(4, -5, 6));
    Mat general = Mat::scale(Vec(2, -3, 0.5), Vec(1, 2, 3));
    general.m[3] = 0.25;  // a projective bottom row
    // Writing m[3] directly leaves the type as scale set it, which is 4 for float. inverse chooses
    // its method by that number, so it has to be brought up to 6 first.
    general.updateMatrixType();
    for (const Mat& m : {rigid, general}) {
        Mat inv = m;
        bool ok = false;
        inv.inverse(ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(inv.getMatrixType(), m.getMatrixType());
        const Vec p(0.5, -1.5, 2);
        // apply divides by w on both steps; in the general case m gives p a w of 0.25 * 0.5 + 1 =
        // 1.125. A common factor in homogeneous coordinates cancels, so p still comes back.
        expectVecNear(apply(inv, apply(m, p)), p, 100 * TypeParam::kTol, "round trip");
    }
}

TYPED_TEST(KRMatrix4TwinsTest, UpdateMatrixTypeReadsTheBottomRow) {
    using Mat = typename TypeParam::Mat;
    struct Case {
        int index;
        double value;
        int type;
    };
    // Only a bottom row of 0, 0, 0, 1 gives 4, and there is no tolerance: even 1e-30 at m[3] gives
    // 6. Elements 0 and 12 lie outside that row and do not count.
    const Case cases[] = {{0, 1, 4}, {15, 2, 6}, {3, 1e-30, 6}, {7, -1, 6}, {11, 0.5, 6}, {12, 9, 4}};
    for (const Case& c : cases) {
        Mat m;
        m.m_matrixType = 0;
        m.m[c.index] = static_cast<typename TypeParam::T>(c.value);
        m.updateMatrixType();
        EXPECT_EQ(m.getMatrixType(), c.type) << "element " << c.index;
    }
}

TYPED_TEST(KRMatrix4TwinsTest, SetValueTakesRowsAndSetsTheTypeFromTheLastRow) {
    using Mat = typename TypeParam::Mat;
    Mat m;
    // The arguments run row by row, unlike the storage: the fourth one, 5, is the x translation
    // and goes to m[12].
    m.setValue(1, 2, 3, 5, 4, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    EXPECT_EQ(m.m[12], 5);
    EXPECT_EQ(m.m[13], 6);
    EXPECT_EQ(m.m[14], 7);
    EXPECT_EQ(m.m[4], 2);  // row 0, column 1
    EXPECT_EQ(m.m[1], 4);  // row 1, column 0
    EXPECT_EQ(m.getMatrixType(), 4);
    m.setValue(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_EQ(m.getMatrixType(), 6);

    // The array form copies storage order and keeps the type.
    typename TypeParam::T values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = static_cast<typename TypeParam::T>(i);
    }
    m.setMatrixType(2);
    m.setValue(values);
    EXPECT_EQ(m.m[13], 13);
    // The bottom row now holds 3, 7, 11, 15, yet the type stays 2: whoever uses the array form has
    // to set the type as well.
    EXPECT_EQ(m.getMatrixType(), 2);
}

TYPED_TEST(KRMatrix4TwinsTest, RotationFromToTurnsAndPlaces) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 50 * TypeParam::kTol;
    struct Case {
        Vec from;
        Vec to;
        Vec fromPoint;
        Vec toPoint;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 3}, {1, 1, 0}, {1, 2, 3}, {-1, 0, 4}},
        {{1, -2, 0.5}, {-3, 1, 2}, {0, 0, 0}, {5, 5, 5}},
        {{0, 1, 0}, {0, -1, 0}, {0, 0, 0}, {0, 0, 0}},  // opposite
    };
    for (const Case& c : cases) {
        // Any previous content is overwritten.
        Mat m = filledWith<Mat>(std::numeric_limits<double>::quiet_NaN());
        m.setRotationFromTo(c.from, c.to, c.fromPoint, c.toPoint);
        EXPECT_EQ(m.getMatrixType(), 2);
        expectVecNear(apply(m, c.fromPoint), c.toPoint, tol, "fromPoint goes to toPoint");
        const Vec image = apply(m, c.fromPoint + c.from) - c.toPoint;
        // from keeps its length: (0, 0, 3) turned onto (1, 1, 0) gives about (2.12, 2.12, 0).
        expectVecNear(image, c.to.normalized() * c.from.length(), tol, "from turns onto to");
        Mat rigid = m;
        Vec t;
        Vec s;
        EXPECT_TRUE(m.getTRSDecomp(t, rigid, s));
        expectVecNear(s, Vec(1, 1, 1), tol, "no scaling");
    }
}

TYPED_TEST(KRMatrix4TwinsTest, RotationFromToOfOneDirectionIsATranslation) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat m = filledWith<Mat>(7);
    m.setRotationFromTo(Vec(0.3, -2, 1), Vec(0.3, -2, 1), Vec(1, 2, 3), Vec(4, 4, 4));
    // The offset is toPoint - fromPoint = (4, 4, 4) - (1, 2, 3) = (3, 2, 1). The type is still 2,
    // not the 1 that translation sets.
    EXPECT_TRUE(m.equals(Mat::translation(Vec(3, 2, 1))));
    EXPECT_EQ(m.getMatrixType(), 2);
    // A zero direction gives no rotation either.
    m.setRotationFromTo(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0));
    EXPECT_TRUE(m.equals(Mat::s_identity));
}

TYPED_TEST(KRMatrix4TwinsTest, OppositeDirectionsTurnAboutTheOrthogonalVector) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    // A cross product too short to be an axis makes nearly opposite
    // directions turn by a half turn too, and nearly equal ones not at all.
    struct Case {
        Vec to;
        bool halfTurn;
    };
    // The cross product of (1, 0, 0) and (-1, 1e-4, 0) is only 1e-4 long, so the small y part is
    // dropped: x has to land on -x, not on to itself.
    const Case cases[] = {{{-1, 0, 0}, true}, {{-1, 1e-4, 0}, true}, {{1, 1e-4, 0}, false}};
    for (const Case& c : cases) {
        Mat m;
        m.setRotationFromTo(Vec(1, 0, 0), c.to, Vec(), Vec());
        if (!c.halfTurn) {
            expectMatNear(m, Mat::s_identity, 0.0, "no turn");
            continue;
        }
        // A half turn about (0, 0, -1): x and y flip, z stays.
        expectVecNear(apply(m, Vec(1, 0, 0)), Vec(-1, 0, 0), 10 * TypeParam::kTol, "x");
        expectVecNear(apply(m, Vec(0, 1, 0)), Vec(0, -1, 0), 10 * TypeParam::kTol, "y");
        expectVecNear(apply(m, Vec(0, 0, 1)), Vec(0, 0, 1), 10 * TypeParam::kTol, "z");
    }
}

TYPED_TEST(KRMatrix4TwinsTest, ScaleBuilders) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 10 * TypeParam::kTol;
    const Vec c(1, -2, 3);
    const Mat aboutCentre = Mat::scale(Vec(2, 3, 4), c);
    EXPECT_EQ(aboutCentre.getMatrixType(), TypeParam::kScaleType);
    // The offset is c - scale * c = (-1, 4, -9). Whole numbers this small are exact in float too,
    // hence the zero tolerance.
    expectVecNear(apply(aboutCentre, c), c, 0.0, "centre is fixed");
    expectVecNear(apply(aboutCentre, c + Vec(1, 1, 1)), c + Vec(2, 3, 4), tol, "scaled about centre");
    Mat m;
    m.setScale(Vec(2, 3, 4), c);
    EXPECT_TRUE(m.equals(aboutCentre));
    // The call above left an offset in m; equality with the plain scale shows that it is cleared.
    m.setScale(Vec(2, 3, 4));
    EXPECT_TRUE(m.equals(Mat::scale(Vec(2, 3, 4))));
    EXPECT_EQ(m.getMatrixType(), TypeParam::kScaleType);
    expectVecNear(apply(m, Vec(1, 1, 1)), Vec(2, 3, 4), 0.0, "plain scale");
}

TYPED_TEST(KRMatrix4TwinsTest, ScaleAlongADirection) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 10 * TypeParam::kTol;
    struct Case {
        Vec dir;
        Vec along;   // a point on the direction's line
        Vec across;  // a point orthogonal to it
    };
    // Scaling acts on the part of a point along the direction: with (1, 1, 0) the point (1, 1, 0)
    // becomes (2, 2, 0), while (1, -1, 5) stays. The direction need not be unit, and its sign does
    // not matter.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1.5}, {3, -2, 0}},
        {{1, 1, 0}, {1, 1, 0}, {1, -1, 5}},
        {{-1, 0, 0}, {2, 0, 0}, {0, 4, 4}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}},  // no direction: along x
    };
    for (const Case& c : cases) {
        Mat m;
        m.setScale(c.dir, 2);
        EXPECT_EQ(m.getMatrixType(), 6);
        expectVecNear(apply(m, c.along), c.along * 2, tol, "doubled along");
        expectVecNear(apply(m, c.across), c.across, tol, "kept across");
    }
}

TYPED_TEST(KRMatrix4TwinsTest, RotationAboutACentre) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    using Quat = typename TypeParam::Quat;
    const double h = std::sqrt(0.5);
    // The real part comes first. A quaternion holds the cosine and sine of half the angle, so a
    // quarter turn about z needs those of 45 degrees, both sqrt(0.5).
    const Quat quarterTurnZ = {static_cast<typename TypeParam::T>(h), 0, 0, static_cast<typename TypeParam::T>(h)};
    const Vec c(1, 2, 3);
    Mat m;
    m.setRotation(quarterTurnZ, c);
    EXPECT_EQ(m.getMatrixType(), 2);
    expectVecNear(apply(m, c), c, 10 * TypeParam::kTol, "centre is fixed");
    expectVecNear(apply(m, c + Vec(1, 0, 0)), c + Vec(0, 1, 0), 10 * TypeParam::kTol, "x turns to y");
}

TYPED_TEST(KRMatrix4TwinsTest, FrameChanges) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 10 * TypeParam::kTol;
    // An orthonormal frame: the axes turned a quarter about z, origin o.
    const Vec x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1), o(5, 6, 7);
    Mat toWorld;
    toWorld.setMatrixType(1);
    toWorld.setRotationFromXYZToAxis(x, y, z, o);
    EXPECT_EQ(toWorld.getMatrixType(), 1);  // kept
    // In numbers: (5, 6, 7) + (0, 1, 0) + (-2, 0, 0) + (0, 0, 3) = (3, 7, 10). The columns of the
    // matrix are x, y, z and o.
    expectVecNear(apply(toWorld, Vec(1, 2, 3)), o + x * 1 + y * 2 + z * 3, tol, "frame to world");
    Mat toFrame;
    toFrame.setRotationFromAxisToXYZ(x, y, z, o);
    expectVecNear(apply(toFrame, o + x * 1 + y * 2 + z * 3), Vec(1, 2, 3), tol, "world to frame");

    const Vec x2(0, 0, 1), y2(1, 0, 0), z2(0, 1, 0), o2(-1, -1, -1);
    Mat across;
    across.setRotationFromAxisToAxis(x, y, z, x2, y2, z2, o, o2);
    EXPECT_EQ(across.getMatrixType(), 6);
    // The point keeps its coordinates 1, 2, 3 and changes frame: (3, 7, 10) goes to (1, 2, 0).
    expectVecNear(apply(across, o + x * 1 + y * 2 + z * 3), o2 + x2 * 1 + y2 * 2 + z2 * 3, tol, "frame to frame");

    Mat base;
    base.setMatrixType(0);
    base.setBase(x, y, z, o);
    // setBase yields the same elements as setRotationFromXYZToAxis but also sets the type.
    EXPECT_EQ(base.getMatrixType(), 4);
    EXPECT_TRUE(base.equals(toWorld));
}

TYPED_TEST(KRMatrix4TwinsTest, ExactAndToleranceComparisons) {
    using Mat = typename TypeParam::Mat;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int index;
        double value;
        double eps;
        bool equals;
        bool equalsEps;
    };
    // A difference equal to eps still passes, as 1.5 against 1 with 0.5 shows. The exact form
    // behaves like ==: NaN differs from 1, and -0.0 matches 0.0.
    const Case cases[] = {
        {5, 1, 0, true, true},        {5, 1.5, 0.5, false, true},
        {5, 1.5, 0.25, false, false}, {0, nan, 0, false, true},  // NaN differences are not "larger than eps"
        {14, -0.0, 0, true, true},
    };
    for (const Case& c : cases) {
        Mat other;
        other.m[c.index] = static_cast<typename TypeParam::T>(c.value);
        other.setMatrixType(1);  // the type is not compared
        const Mat self;
        EXPECT_EQ(self.equals(other), c.equals) << "element " << c.index << " = " << c.value;
        EXPECT_EQ(self.equalsEps(other, static_cast<typename TypeParam::T>(c.eps)), c.equalsEps)
            << "element " << c.index << " = " << c.value;
    }
}

TYPED_TEST(KRMatrix4TwinsTest, Transpose3MovesTheTranslationToTheBottomRow) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat m = Mat::translation(Vec(1, 2, 3));
    m.m[4] = 9;
    m.transpose3();
    EXPECT_EQ(m.m[3], 1);
    EXPECT_EQ(m.m[7], 2);
    EXPECT_EQ(m.m[11], 3);
    EXPECT_EQ(m.m[12], 0);
    EXPECT_EQ(m.m[1], 9);
    // The bottom row is no longer 0, 0, 0, 1, but transpose3 leaves the type alone;
    // updateMatrixType would turn it into 6.
    EXPECT_EQ(m.getMatrixType(), 1);
}

TYPED_TEST(KRMatrix4TwinsTest, RotationScaleDecomposition) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 10 * TypeParam::kTol;
    // Filled with 5 so that the exact identity below shows all sixteen elements being written, the
    // bottom row included.
    Mat r = filledWith<Mat>(5);
    Vec s;
    EXPECT_TRUE(Mat::scale(Vec(2, 3, 4)).getRSDecomp(r, s));
    expectVecNear(s, Vec(2, 3, 4), 0.0, "scales");
    expectMatNear(r, Mat::s_identity, 0.0, "rotation");

    // Orthogonal columns with a mirror: the mirror stays in r.
    EXPECT_TRUE(Mat::scale(Vec(-2, 1, 1)).getRSDecomp(r, s));
    expectVecNear(s, Vec(2, 1, 1), 0.0, "mirror scales");
    // The scales are lengths and so not negative, which leaves the sign to the column: (-2, 0, 0)
    // becomes (-1, 0, 0).
    EXPECT_EQ(r.m[0], -1);

    // A shear: false, and r becomes a proper rotation keeping the first
    // column's direction and the translation.
    Mat shear = Mat::translation(Vec(1, 2, 3));
    // Column 1 becomes (0.5, 1, 0) and leans towards column 0; its length is sqrt(0.25 + 1). s
    // reports the lengths of the columns as given, not of the orthogonal ones in r.
    shear.m[4] = 0.5;
    shear.m[0] = 2;
    EXPECT_FALSE(shear.getRSDecomp(r, s));
    expectVecNear(s, Vec(2, std::sqrt(1.25), 1), tol, "column lengths");
    const Vec c0 = col<Vec>(r, 0), c1 = col<Vec>(r, 1), c2 = col<Vec>(r, 2);
    expectVecNear(c0, Vec(1, 0, 0), tol, "first column");
    EXPECT_NEAR(c0.dot(c1), 0, tol);
    EXPECT_NEAR(c1.length(), 1, tol);
    expectVecNear(c0.cross(c1), c2, tol, "right-handed");
    expectVecNear(col<Vec>(r, 3), Vec(1, 2, 3), 0.0, "translation kept");
}

// Zero and non-finite columns (a node scaled to nothing on an axis) have no
// direction: false, scale 0, and a finite proper rotation that keeps the
// usable columns' directions.
TYPED_TEST(KRMatrix4TwinsTest, RotationScaleDecompositionOfDegenerateColumns) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    using T = typename TypeParam::T;
    const double tol = 10 * TypeParam::kTol;
    const T inf = std::numeric_limits<T>::infinity();
    struct Case {
        const char* name;
        Vec scale;
        Vec expectedScale;
    };
    const Case cases[] = {
        {"zero x", Vec(0, 2, 3), Vec(0, 2, 3)},   {"zero y", Vec(2, 0, 3), Vec(2, 0, 3)},
        {"zero z", Vec(2, 3, 0), Vec(2, 3, 0)},   {"zero y and z", Vec(2, 0, 0), Vec(2, 0, 0)},
        {"all zero", Vec(0, 0, 0), Vec(0, 0, 0)}, {"infinite x", Vec(inf, 1, 1), Vec(0, 1, 1)},
    };
    for (const Case& c : cases) {
        // A turn about z, so that the kept columns are not the axes.
        const T cs = std::cos(T(0.5));
        const T sn = std::sin(T(0.5));
        Mat m = Mat::translation(Vec(4, 0, 0));
        // An infinite scale times the 0 in z gives NaN, so the infinite case puts both kinds of
        // non-finite value into one column.
        const Vec axes[3] = {Vec(cs, sn, 0) * c.scale.x, Vec(-sn, cs, 0) * c.scale.y, Vec(0, 0, 1) * c.scale.z};
        for (int i = 0; i < 3; ++i) {
            m.m[4 * i] = axes[i].x;
            m.m[4 * i + 1] = axes[i].y;
            m.m[4 * i + 2] = axes[i].z;
        }
        Mat r;
        Vec s;
        EXPECT_FALSE(m.getRSDecomp(r, s)) << c.name;
        expectVecNear(s, c.expectedScale, tol, c.name);
        const Vec c0 = col<Vec>(r, 0), c1 = col<Vec>(r, 1), c2 = col<Vec>(r, 2);
        for (const Vec& axis : {c0, c1, c2}) {
            EXPECT_NEAR(axis.length(), 1, tol) << c.name;
        }
        EXPECT_NEAR(c0.dot(c1), 0, tol) << c.name;
        // Equality with c0 x c1 settles both that c2 is orthogonal to the others and that r holds
        // no mirror.
        expectVecNear(c0.cross(c1), c2, tol, c.name);
        for (int i = 0; i < 3; ++i) {
            const T kept = (i == 0 ? s.x : i == 1 ? s.y : s.z);
            // A column with scale 0 has no direction to keep; the others must come back as axis
            // times length.
            if (kept > 0) {
                expectVecNear(col<Vec>(r, i) * kept, col<Vec>(m, i), tol, c.name);
            }
        }
        EXPECT_EQ(r.m[12], 4) << c.name << ": translation kept";
    }
}

TYPED_TEST(KRMatrix4TwinsTest, TranslationRotationScaleDecomposition) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat m = Mat::scale(Vec(2, 2, 2));
    m.m[12] = 1;
    m.m[13] = 2;
    m.m[14] = 3;
    Vec t;
    Mat r;
    Vec s;
    EXPECT_TRUE(m.getTRSDecomp(t, r, s));
    expectVecNear(t, Vec(1, 2, 3), 0.0, "translation");
    expectVecNear(s, Vec(2, 2, 2), 0.0, "scales");
    // On success the offset has moved into t and r has none left, whereas getRSDecomp keeps it in
    // r.
    EXPECT_TRUE(r.equals(Mat::s_identity));
    EXPECT_EQ(r.getMatrixType(), 6);

    // Not orthogonal: t is not written and r keeps the translation.
    m.m[4] = 1;
    t = Vec(9, 9, 9);
    EXPECT_FALSE(m.getTRSDecomp(t, r, s));
    expectVecNear(t, Vec(9, 9, 9), 0.0, "t untouched");
    expectVecNear(col<Vec>(r, 3), Vec(1, 2, 3), 0.0, "translation kept in r");

    // The matrix may decompose into itself.
    Mat self = Mat::scale(Vec(3, 3, 3), Vec(1, 1, 1));
    // r is the source itself, so the offset 1 - 3 * 1 = -2 has to be read before r is overwritten.
    EXPECT_TRUE(self.getTRSDecomp(t, self, s));
    expectVecNear(t, Vec(-2, -2, -2), 0.0, "translation of self");
    EXPECT_TRUE(self.equals(Mat::s_identity));
}

TYPED_TEST(KRMatrix4TwinsTest, SignedScaleDecomposition) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Vec t;
    Mat m = filledWith<Mat>(3);
    m.setMatrixType(1);
    Vec s;
    Mat::scale(Vec(-2, 1, 1)).getTMSDecomp(t, m, s);
    // Here the mirror goes into the scale and m stays unmirrored, where getRSDecomp gives the
    // scale 2 and leaves -1 in the matrix.
    expectVecNear(s, Vec(-2, 1, 1), 0.0, "signed scales");
    EXPECT_TRUE(m.equals(Mat::s_identity));
    EXPECT_EQ(m.getMatrixType(), 1);  // not written

    // The sign comes from the diagonal element alone; a zero one counts as
    // positive.
    Mat turned;
    // The diagonal elements are 0, 0 and -2. The last column has length 2 and a negative sign, so
    // its scale is -2 and (0, 0, -2) / -2 = (0, 0, 1).
    turned.setBase(Vec(0, 1, 0), Vec(-1, 0, 0), Vec(0, 0, -2), Vec(4, 5, 6));
    turned.getTMSDecomp(t, m, s);
    expectVecNear(t, Vec(4, 5, 6), 0.0, "translation");
    expectVecNear(s, Vec(1, 1, -2), 0.0, "scales");
    expectVecNear(col<Vec>(m, 0), Vec(0, 1, 0), 0.0, "column 0");
    expectVecNear(col<Vec>(m, 1), Vec(-1, 0, 0), 0.0, "column 1");
    expectVecNear(col<Vec>(m, 2), Vec(0, 0, 1), 0.0, "column 2");
    expectVecNear(col<Vec>(m, 3), Vec(0, 0, 0), 0.0, "no translation");
}

TYPED_TEST(KRMatrix4TwinsTest, NormalizeMatrixKeepsTooShortColumns) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    Mat m = Mat::scale(Vec(3, 0, -4), Vec(1, 1, 1));
    Mat r = filledWith<Mat>(8);
    Vec s;
    // A zero column does not count as a failure here, unlike in getRSDecomp.
    EXPECT_TRUE(m.normalizeMatrix(r, s));
    expectVecNear(s, Vec(3, 0, 4), 0.0, "lengths");
    expectVecNear(col<Vec>(r, 0), Vec(1, 0, 0), 0.0, "unit column");
    expectVecNear(col<Vec>(r, 1), Vec(0, 0, 0), 0.0, "zero column kept");
    expectVecNear(col<Vec>(r, 2), Vec(0, 0, -1), 0.0, "unit mirrored column");
    expectVecNear(col<Vec>(r, 3), col<Vec>(m, 3), 0.0, "translation");
    // The caller therefore has to pass an r with a usable bottom row, such as that of a default
    // matrix.
    EXPECT_EQ(r.m[3], 8);  // bottom row not written
    EXPECT_EQ(r.getMatrixType(), 6);
}

TYPED_TEST(KRMatrix4TwinsTest, FullTransformDecomposition) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const double tol = 10 * TypeParam::kTol;
    const Vec c(1, 2, 3);
    const Mat m = Mat::scale(Vec(2, 3, 4), c);
    Vec t, s;
    Mat r, u;
    r.setMatrixType(0);
    m.getTransform(t, r, s, u, nullptr);
    // Without a pivot t is the last column, c - scale * c = (-1, -4, -9).
    expectVecNear(t, col<Vec>(m, 3), 0.0, "translation");
    expectVecNear(s, Vec(2, 3, 4), tol, "scales");
    expectMatNear(r, Mat::s_identity, tol, "rotation");
    expectMatNear(u, Mat::s_identity, tol, "scale axes");
    EXPECT_EQ(r.getMatrixType(), 6);
    EXPECT_EQ(u.getMatrixType(), 6);

    // About its own centre the scaling has no translation.
    m.getTransform(t, r, s, u, &c);
    // m leaves c in place, so the translation measured there is 0; rotation and scales do not
    // depend on the pivot.
    expectVecNear(t, Vec(0, 0, 0), tol, "translation about the pivot");
    expectVecNear(s, Vec(2, 3, 4), tol, "scales about the pivot");

    // A singular linear part leaves r, s and u as they were.
    s = Vec(7, 7, 7);
    Mat::s_zero.getTransform(t, r, s, u, nullptr);
    expectVecNear(s, Vec(7, 7, 7), 0.0, "s untouched");
}

TYPED_TEST(KRMatrix4TwinsTest, IsFrontOnlyAnswersForPerspectiveMatrices) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    // A perspective projection looking down -z (near 1, far 10, 90 degrees),
    // the eye at the origin: a surface at z = -5 faces the eye when its
    // normal has a positive z.
    Mat proj;
    // setValue sees the last row 0, 0, -1, 0 and sets type 6, so type 5 has to be set by hand
    // before isFront answers. That row makes w equal to -z, which is 5 at p.
    proj.setValue(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0 / 9.0, -20.0 / 9.0, 0, 0, -1, 0);
    const Vec p(0, 0, -5);
    struct Case {
        Vec normal;
        bool front;
    };
    // The direction from p to the eye is (0, 0, 5). The tilted normals give 0.6 * 5 = 3 and -3
    // against it, and the sign decides.
    const Case cases[] = {
        {{0, 0, 1}, true},
        {{0, 0, -1}, false},
        {{0.8, 0, 0.6}, true},
        {{-0.8, 0, -0.6}, false},
    };
    for (const Case& c : cases) {
        proj.setMatrixType(5);
        EXPECT_EQ(proj.isFront(p, c.normal), c.front) << c.normal.x << " " << c.normal.z;
        // The type alone turns the answer to false, even for a normal that faces the eye.
        proj.setMatrixType(6);
        EXPECT_FALSE(proj.isFront(p, c.normal));
    }
}

TYPED_TEST(KRMatrix4TwinsTest, OrthoNormalizeMatrixChangesNothing) {
    using Mat = typename TypeParam::Mat;
    using Vec = typename TypeParam::Vec;
    const Mat m = Mat::scale(Vec(2, 3, 4));
    Mat r = filledWith<Mat>(1);
    m.orthoNormalizeMatrix(r);
    EXPECT_TRUE(r.equals(filledWith<Mat>(1)));
}

TEST(KRMatrix4fTest, FloatTypesAndResults) {
    EXPECT_EQ(KRMatrix4f().getMatrixType(), 4);
    EXPECT_EQ(KRMatrix4f::scale(KRVec3f(1, 2, 3)).getMatrixType(), 4);
    KRMatrix4f r;
    EXPECT_FALSE(KRMatrix4f().orthoNormalizeMatrix(r));
}

TEST(KRMatrix4fTest, CosAngleWithTheViewAxis) {
    KRMatrix4f quarterTurnX;
    // Takes y onto z and adds an offset that must not affect a direction.
    quarterTurnX.setRotationFromTo(KRVec3f(0, 1, 0), KRVec3f(0, 0, 1), KRVec3f(), KRVec3f(9, 9, 9));
    struct Case {
        const KRMatrix4f* m;
        KRVec3f dir;
        float cosine;
    };
    // The cosine is that between the transformed direction and +z, whatever the direction's
    // length. With the zero matrix the transformed direction has no length, and the result has to
    // be 0 rather than the NaN of 0 / 0.
    const Case cases[] = {
        {&KRMatrix4f::s_identity, {0, 0, 2}, 1},
        {&KRMatrix4f::s_identity, {3, 0, 0}, 0},
        {&KRMatrix4f::s_identity, {0, 1, -1}, -std::sqrt(0.5f)},
        {&quarterTurnX, {0, 5, 0}, 1},  // the translation plays no part
        {&KRMatrix4f::s_zero, {1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        // The far-off point passed first must have no influence on the cosine.
        EXPECT_NEAR(c.m->getCosAngle(KRVec3f(100, 100, 100), c.dir), c.cosine, 1e-6f)
            << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    }
}

}  // namespace
