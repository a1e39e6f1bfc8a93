/*
 * Checks the byte RGB colour: its constants, its conversion from float and four-channel colours,
 * and its conversion to and from HSL in degrees and percents. Conversions to bytes truncate, so
 * several expected values sit one step below the rounded result. Tables of input and expected
 * output drive most tests, and the stream output names the failing row.
 */
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"

#include <gtest/gtest.h>

#include <limits>

// These checks run at compile time, so the constructors, the comparison and the constants have to
// stay usable in constant expressions.
static_assert(KRColor3ub() == KRColor3ub(0, 0, 0), "default is black");
static_assert(KRColor3ub::s_BLACK == KRColor3ub(0, 0, 0) && KRColor3ub::s_WHITE == KRColor3ub(255, 255, 255),
              "black and white");
static_assert(KRColor3ub::s_RED == KRColor3ub(255, 0, 0) && KRColor3ub::s_GREEN == KRColor3ub(0, 255, 0) &&
                  KRColor3ub::s_BLUE == KRColor3ub(0, 0, 255),
              "primaries");
static_assert(KRColor3ub::s_CYAN == KRColor3ub(0, 255, 255) && KRColor3ub::s_MAGENTA == KRColor3ub(255, 0, 255) &&
                  KRColor3ub::s_YELLOW == KRColor3ub(255, 255, 0),
              "secondaries");
// Green is 128 here, one more than setRGB makes of 0.5f.
static_assert(KRColor3ub::s_ORANGE == KRColor3ub(255, 128, 0) && KRColor3ub::s_GRAY == KRColor3ub(122, 122, 122),
              "orange and grey");

TEST(KRColor3ubTest, SetRGBFromFloatsTruncatesWithoutClamping) {
    struct Case {
        KRColor3f in;
        KRColor3ub out;
    };
    // 1.5 * 255 = 382 keeps its low eight bits, 126; -0.1 * 255 truncates to -25, which becomes
    // 231. NaN gives 0, and infinity ends at 255.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f}, {255, 127, 0}},
        {{1.5f, -0.1f, 0.999f}, {126, 231, 254}},
        {{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        KRColor3ub col(9, 9, 9);
        col.setRGB(c.in);
        EXPECT_EQ(col, c.out) << c.in.r << " " << c.in.g << " " << c.in.b;
    }
}

TEST(KRColor3ubTest, SetRGBFromOtherColourTypes) {
    KRColor3ub c(1, 2, 3);
    c.setRGB(KRColor4ub(10, 20, 30, 40));
    EXPECT_EQ(c, KRColor3ub(10, 20, 30));
    // The float RGBA form converts like the float RGB form and drops alpha.
    c.setRGB(KRColor4f(1.0f, 0.5f, 0.0f, 0.25f));
    EXPECT_EQ(c, KRColor3ub(255, 127, 0));
}

TEST(KRColor3ubTest, GetHSLInDegreesAndPercents) {
    struct Case {
        KRColor3ub in;
        float h, s, l;
    };
    const Case cases[] = {
        {{255, 0, 0}, 0, 100, 50},
        {{0, 255, 0}, 120, 100, 50},
        {{0, 0, 255}, 240, 100, 50},
        {{255, 0, 255}, 300, 100, 50},  // the red formula gives -60
        {{255, 255, 0}, 60, 100, 50},   // a red-green tie takes the red formula
        {{122, 122, 122}, 0, 0, 47.843136f},
        {{0, 0, 0}, 0, 0, 0},
        {{255, 255, 255}, 0, 0, 100},
        {{255, 128, 128}, 0, 100, 75.098045f},  // lightness above 50: the second formula
        {{64, 0, 0}, 0, 100, 12.54902f},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that all three outputs are written, also for greys, which have no
        // hue of their own.
        float h = -1, s = -1, l = -1;
        c.in.getHSL(h, s, l);
        EXPECT_NEAR(h, c.h, 1e-4) << int(c.in.r) << " " << int(c.in.g) << " " << int(c.in.b);
        EXPECT_NEAR(s, c.s, 1e-4) << int(c.in.r) << " " << int(c.in.g) << " " << int(c.in.b);
        EXPECT_NEAR(l, c.l, 1e-4) << int(c.in.r) << " " << int(c.in.g) << " " << int(c.in.b);
    }
}

TEST(KRColor3ubTest, SetHSLTruncatesEachChannel) {
    struct Case {
        float h, s, l;
        KRColor3ub out;
    };
    // For lightness 75, q = 0.75 + 1 - 0.75 = 1 and p = 2 * 0.75 - 1 = 0.5, which truncates to
    // 127. For lightness 25, q = 0.5 and p = 0.
    const Case cases[] = {
        {0, 100, 50, {255, 0, 0}},
        {120, 100, 50, {0, 255, 0}},
        {240, 100, 50, {0, 0, 255}},
        {300, 100, 50, {254, 0, 255}},  // 300 / 360 + 1/3 - 1 lands just below 1/6 in floats
        {-60, 100, 50, {255, 0, 255}},  // hues wrap by whole turns
        {660, 100, 50, {255, 0, 255}},
        {77, 0, 50, {127, 127, 127}},
        {0, 100, 75, {255, 127, 127}},  // lightness 75: q = l + s - l * s
        {0, 100, 25, {127, 0, 0}},      // lightness 25: q = l * (1 + s)
        {60, 100, 100, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        KRColor3ub col;
        col.setHSL(c.h, c.s, c.l);
        EXPECT_EQ(col, c.out) << c.h << " " << c.s << " " << c.l;
    }
}

// 122 / 255 becomes about 47.84 percent; the way back lands just under 122 and truncation takes
// the whole step.
TEST(KRColor3ubTest, HSLRoundTripOfAGreyLosesOneStep) {
    KRColor3ub grey(122, 122, 122);
    float h, s, l;
    grey.getHSL(h, s, l);
    grey.setHSL(h, s, l);
    EXPECT_EQ(grey, KRColor3ub(121, 121, 121));
}

TEST(KRColor3ubTest, SetHSLOfFarOrNonFiniteHuesEnds) {
    const float inf = std::numeric_limits<float>::infinity();
    // The last two are finite but too large to be reduced. -3.6e9 is refused although it is a
    // whole number of turns.
    const float hues[] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -3.6e9f};
    for (float h : hues) {
        // Stepping by whole turns would never end; these hues carry no
        // usable angle and all land on the darkest level p.
        KRColor3ub col(9, 9, 9);
        col.setHSL(h, 100, 50);
        EXPECT_EQ(col, KRColor3ub(0, 0, 0)) << h;
    }
    KRColor3ub far;
    // A million turns is still reduced, and the product is exact in a float, so the result is pure
    // red.
    far.setHSL(360.0f * 1000000.0f, 100, 50);
    EXPECT_EQ(far, KRColor3ub(255, 0, 0));
}
