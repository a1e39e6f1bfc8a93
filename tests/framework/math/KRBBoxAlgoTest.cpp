#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "framework/math/KRBBoxAlgo.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// With the identity as projection, points beyond zLimit = 0 lie behind the
// eye and come out with x and y negated.
const KRBBox3f kBehind(KRVec3f(0, 0, 1), KRVec3f(1, 1, 2));
const KRBBox3f kFront(KRVec3f(0, 0, -2), KRVec3f(1, 1, -1));
const KRBBox3f kStraddling(KRVec3f(1, 3, -1), KRVec3f(2, 4, 1));
const KRBBox3f kNaNBox(KRVec3f(kNaN, 0, -2), KRVec3f(kNaN, 1, -1));

void expectBox(const KRBBox3f& box, const KRVec3f& lo, const KRVec3f& hi, const char* what) {
    EXPECT_EQ(box.m_min, lo) << what;
    EXPECT_EQ(box.m_max, hi) << what;
}

TEST(KRBBoxAlgoTest, ProjectionCodesBySide) {
    struct Case {
        const char* what;
        const KRBBox3f* box;
        int code;
        int codeFrontOnly;
    };
    const Case cases[] = {
        {"front", &kFront, 1, 1},
        {"both", &kStraddling, 3, 1},
        {"behind", &kBehind, 2, 0},
        {"NaN corners", &kNaNBox, 0, 0},
    };
    for (const Case& c : cases) {
        KRBBox3f out;
        EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(out, *c.box, KRMatrix4f::s_identity, 0, false), c.code) << c.what;
        KRBBox3f outFront;
        EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(outFront, *c.box, KRMatrix4f::s_identity, 0, true), c.codeFrontOnly)
            << c.what;
        KRBBox2f out2;
        EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(out2, *c.box, KRMatrix4f::s_identity, 0), c.code) << c.what;
    }
}

TEST(KRBBoxAlgoTest, BehindCornersAddTheirExtentAtTheSmallestDepth) {
    KRBBox3f out;
    KRBBoxAlgo::cameraProjBBox(out, kStraddling, KRMatrix4f::s_identity, 0, false);
    // Front corners at z = -1; behind corners negated to x in [-2, -1] and
    // y in [-4, -3], kept at z = FLT_MIN.
    expectBox(out, {-2, -4, -1}, {2, 4, FLT_MIN}, "both sides");

    KRBBox3f frontOnly;
    KRBBoxAlgo::cameraProjBBox(frontOnly, kStraddling, KRMatrix4f::s_identity, 0, true);
    expectBox(frontOnly, {1, 3, -1}, {2, 4, -1}, "front only");

    KRBBox2f out2;
    KRBBoxAlgo::cameraProjBBox(out2, kStraddling, KRMatrix4f::s_identity, 0);
    EXPECT_EQ(out2.m_min, KRVec2f(-2, -4));
    EXPECT_EQ(out2.m_max, KRVec2f(2, 4));
}

TEST(KRBBoxAlgoTest, CornersAllBehind) {
    // An empty out stays empty.
    KRBBox3f out;
    EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(out, kBehind, KRMatrix4f::s_identity, 0, false), 2);
    EXPECT_TRUE(out.isEmpty());
    expectBox(out, {0, 0, 0}, {-1, 0, 0}, "empty out");

    // A non-empty out grows by the extent of the behind corners.
    KRBBox3f grown(KRVec3f(-5, -5, -5), KRVec3f(-4, -4, -4));
    EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(grown, kBehind, KRMatrix4f::s_identity, 0, false), 2);
    expectBox(grown, {-5, -5, -5}, {0, 0, FLT_MIN}, "grown out");

    // The 2D form needs front corners before it adds anything.
    KRBBox2f out2(KRVec2f(-5, -5), KRVec2f(-4, -4));
    EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(out2, kBehind, KRMatrix4f::s_identity, 0), 2);
    EXPECT_EQ(out2.m_min, KRVec2f(-5, -5));
    EXPECT_EQ(out2.m_max, KRVec2f(-4, -4));
}

TEST(KRBBoxAlgoTest, ProjectionExtendsOutThroughTheMatrix) {
    KRBBox3f out(KRVec3f(0, 0, -10), KRVec3f(0.5f, 0.5f, -9));
    const KRMatrix4f doubling = KRMatrix4f::scale(KRVec3f(2, 2, 2));
    EXPECT_EQ(KRBBoxAlgo::cameraProjBBox(out, kFront, doubling, 0, false), 1);
    expectBox(out, {0, 0, -10}, {2, 2, -2}, "doubled front box added");
}

TEST(KRBBoxAlgoTest, TransformBoxReplacesOut) {
    KRBBox3f out(KRVec3f(-100, -100, -100), KRVec3f(100, 100, 100));
    const KRBBox3f box(KRVec3f(0, 0, 0), KRVec3f(1, 2, 3));
    KRBBoxAlgo::transformBBox(out, box, KRMatrix4f::s_identity);
    expectBox(out, box.m_min, box.m_max, "identity");

    // A quarter turn about z, then a translation: (x, y, z) -> (-y, x, z) + t.
    KRMatrix4f turn;
    turn.setRotationFromTo(KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(), KRVec3f(10, 20, 30));
    KRBBoxAlgo::transformBBox(out, box, turn);
    const KRVec3f lo(8, 20, 30);
    const KRVec3f hi(10, 21, 33);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(out.m_min[k], lo[k], 1e-5f) << "axis " << k;
        EXPECT_NEAR(out.m_max[k], hi[k], 1e-5f) << "axis " << k;
    }

    // The input box is not tested for emptiness: its stored corners are used.
    KRBBoxAlgo::transformBBox(out, KRBBox3f(), KRMatrix4f::translation(KRVec3f(1, 1, 1)));
    expectBox(out, {0, 1, 1}, {1, 1, 1}, "empty input");
}

}  // namespace
