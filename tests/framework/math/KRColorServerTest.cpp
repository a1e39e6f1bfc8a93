/*
 * Checks the colour helpers: ramps from a number to a colour, conversions between RGB, HSL, HSV
 * and HSI, mixes and gradients, cyclic palettes, and the colouring of whole or partly updated
 * value arrays. A value is first scaled to a position from 0 to 1, linearly or by decades, and the
 * ramp type then turns that position into a colour. The array tests therefore reuse the
 * single-value ramp as their reference. Non-finite values, empty arrays, scales without width and
 * unknown types each have their own rule, and truncation to bytes explains most of the odd
 * expected numbers.
 */
#include "framework/math/KRColorServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const KRColor4ub kWhite(255, 255, 255, 255);
// Marks an output that must stay untouched; none of the ramp colours expected here equals it.
const KRColor4ub kUnset(1, 2, 3, 4);

// Also used for HSL, HSV and HSI triples, which travel in r, g and b with the hue measured in
// turns, so 1/3 is 120 degrees.
void expectNear(const KRColor3f& got, const KRColor3f& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

// Starts from kUnset, so a type that yields no colour shows up as kUnset in the result.
KRColor4ub fromNormalized(float t, int type) {
    KRColor4ub c = kUnset;
    KRColorServer::getColorFromNormalizedValue(c, t, type);
    return c;
}

// Ramp type 5 reads the process-wide table: each test gets it empty and
// leaves it as it was.
class KRColorServerTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so m_saved is empty here and the swap
    // empties the shared table. The second swap puts the old table back, and whatever the test had
    // filled in goes away with the fixture.
    void SetUp() override { m_saved.swap(KRColorServer::m_mixColors); }
    void TearDown() override { m_saved.swap(KRColorServer::m_mixColors); }

    KRArray<KRColor4ub> m_saved;
};

}  // namespace

TEST_F(KRColorServerTest, RampTypesAtQuarterSteps) {
    struct Case {
        int type;
        KRColor4ub at[5];  // t = 0, 0.25, 0.5, 0.75, 1
    };
    // At t = 0.25, type 0 has green 0.75 * 255 = 191.25, cut to 191. Type 1 starts at hue 0.33,
    // where red is 2 - 6 * 0.33 = 0.02, hence the 5; a quarter of the way the hue is 0.2475 and
    // red 0.515, giving 131.
    const Case cases[] = {
        {0, {{255, 255, 0, 255}, {255, 191, 0, 255}, {255, 127, 0, 255}, {255, 63, 0, 255}, {255, 0, 0, 255}}},
        {1, {{5, 255, 0, 255}, {131, 255, 0, 255}, {255, 252, 0, 255}, {255, 126, 0, 255}, {255, 0, 0, 255}}},
        {2, {{0, 255, 254, 255}, {0, 255, 63, 255}, {127, 255, 0, 255}, {255, 191, 0, 255}, {255, 0, 0, 255}}},
        {3, {{255, 255, 255, 255}, {191, 191, 191, 255}, {127, 127, 127, 255}, {63, 63, 63, 255}, {0, 0, 0, 255}}},
        {4, {{0, 0, 0, 255}, {63, 63, 63, 255}, {127, 127, 127, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}},
        // Empty table: white.
        {5, {kWhite, kWhite, kWhite, kWhite, kWhite}},
        // No colour: the output stays.
        {6, {kUnset, kUnset, kUnset, kUnset, kUnset}},
        {-1, {kUnset, kUnset, kUnset, kUnset, kUnset}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 5; ++k) {
            // Quarter steps are exact in binary floating point, so the byte results can be
            // compared for equality.
            EXPECT_EQ(fromNormalized(0.25f * k, c.type), c.at[k]) << "type " << c.type << " t " << 0.25f * k;
        }
    }
}

// NaN counts as the low end and infinity as the high end.
TEST_F(KRColorServerTest, NormalizedValueIsClampedFirst) {
    for (int type = 0; type <= 4; ++type) {
        EXPECT_EQ(fromNormalized(-3.0f, type), fromNormalized(0.0f, type)) << type;
        EXPECT_EQ(fromNormalized(kNan, type), fromNormalized(0.0f, type)) << type;
        EXPECT_EQ(fromNormalized(7.0f, type), fromNormalized(1.0f, type)) << type;
        EXPECT_EQ(fromNormalized(kInf, type), fromNormalized(1.0f, type)) << type;
    }
    KRColor4ub c = kUnset;
    KRColorServer::colorFromNormalizedValue(c, 0.5f, 0);
    EXPECT_EQ(c, KRColor4ub(255, 127, 0, 255));
}

// Alpha is interpolated like the colour channels: halfway between 0 and 250 it is 125.
TEST_F(KRColorServerTest, TypeFiveTakesTheTableGradientWithItsAlpha) {
    KRColorServer::m_mixColors = {KRColor4ub(0, 0, 0, 0), KRColor4ub(200, 100, 50, 250)};
    EXPECT_EQ(fromNormalized(0.0f, 5), KRColor4ub(0, 0, 0, 0));
    EXPECT_EQ(fromNormalized(1.0f, 5), KRColor4ub(200, 100, 50, 250));
    EXPECT_EQ(fromNormalized(0.5f, 5), KRColor4ub(100, 50, 25, 125));
}

TEST_F(KRColorServerTest, FloatRampsAndHSLStops) {
    // Not the plain average of white and red, which would be (1, 0.5, 0.5). The expected colour
    // has HSL saturation 0.5 and lightness 0.75, halfway from lightness 1 to 0.5.
    expectNear(KRColorServer::getWhiteToRedColor(0.5f), KRColor3f(0.875f, 0.625f, 0.625f));
    expectNear(KRColorServer::getWhiteToRedColor(0.0f), KRColor3f(1, 1, 1));
    expectNear(KRColorServer::getWhiteToRedColor(1.0f), KRColor3f(1, 0, 0));
    expectNear(KRColorServer::getYellowToRedColor(0.5f), KRColor3f(1, 0.5f, 0));
    expectNear(KRColorServer::getColdToWarmColor(0.0f), KRColor3f(0, 1, 1));
    expectNear(KRColorServer::getWhiteToBlackColor(0.25f), KRColor3f(0.75f, 0.75f, 0.75f));
    // 0.33, not 1/3: the start is not pure green.
    expectNear(KRColorServer::getGreenToRedColor(0.0f), KRColor3f(0.02f, 1, 0));
}

TEST_F(KRColorServerTest, LogarithmicColdToWarm) {
    struct Case {
        float v, max, decades;
        float t;  // the cold-to-warm position expected
    };
    // The position is 1 + log10(v / max) / decades. One out of 1000 over six decades gives 1 - 3 /
    // 6 = 0.5, over three decades 0; 100 out of 1 over four gives 1 + 2 / 4 = 1.5. Zero, negative
    // and NaN values have no usable logarithm and go to 0.
    const Case cases[] = {
        {1000, 1000, 6, 1.0f}, {1, 1000, 6, 0.5f},    {1, 1000, 3, 0.0f},  {0, 1000, 6, 0.0f},
        {-5, 1000, 6, 0.0f},   {kNan, 1000, 6, 0.0f}, {1e-9f, 1, 3, 0.0f},  // below the scale: clamped to 0
        {100, 1, 4, 1.5f},                                                  // above 1 stays
    };
    for (const Case& c : cases) {
        expectNear(KRColorServer::getColdToWarmColor_Log(c.v, c.max, c.decades),
                   KRColorServer::getColdToWarmColor(c.t));
    }
    // Agreement with 0.5 shows that the short form works with six decades. For 1e-9 out of 1 it
    // reaches 1 - 9 / 6 = -0.5, which the check below expects unclamped.
    expectNear(KRColorServer::getColdToWarmColor_Log(1, 1000), KRColorServer::getColdToWarmColor(0.5f));
    // The two-argument form does not clamp below 0.
    expectNear(KRColorServer::getColdToWarmColor_Log(1e-9f, 1), KRColorServer::getColdToWarmColor(-0.5f));
}

TEST_F(KRColorServerTest, RGBToHSLKeepsNegativeHues) {
    struct Case {
        KRColor3f rgb, hsl;
    };
    // For (1, 0, 0.5) the red formula gives (0 - 0.5) / 6 = -1/12, and it is not brought round to
    // 11/12. HSLtoRGB has to accept such a hue, as the last check in the loop converts it back.
    const Case cases[] = {
        {{1, 0, 0.5f}, {-1.0f / 12.0f, 1, 0.5f}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{0, 1, 0}, {1.0f / 3.0f, 1, 0.5f}},
        {{0, 0, 1}, {2.0f / 3.0f, 1, 0.5f}},
        {{1, 1, 0}, {1.0f / 6.0f, 1, 0.5f}},  // red wins the tie
        {{0, 1, 1}, {0.5f, 1, 0.5f}},         // green wins the tie
        {{0.2f, 0.1f, 0.1f}, {0, 1.0f / 3.0f, 0.15f}},
        {{1, 0.8f, 0.8f}, {0, 1, 0.9f}},  // lightness above 0.5
    };
    for (const Case& c : cases) {
        expectNear(KRColorServer::RGBtoHSL(c.rgb), c.hsl);
        KRColor3f inPlace = c.rgb;
        // Input and output are the same object, so the conversion must read all three channels
        // before it writes any.
        KRColorServer::RGBtoHSL(inPlace, inPlace);
        expectNear(inPlace, c.hsl);
        expectNear(KRColorServer::HSLtoRGB(c.hsl), c.rgb);
    }
}

TEST_F(KRColorServerTest, HSVAndHSIRoundTripsAndValues) {
    // The colours are spread around the hue circle; the last two have red as maximum and blue
    // above green, which makes their hue negative.
    const KRColor3f colours[] = {{1, 0, 0},          {1, 0.5f, 0},       {0.3f, 0.9f, 0.1f}, {0.1f, 0.6f, 0.8f},
                                 {0.2f, 0.1f, 0.9f}, {0.9f, 0.1f, 0.7f}, {0.9f, 0.1f, 0.2f}};
    for (const KRColor3f& c : colours) {
        const KRColor3f hsv = KRColorServer::RGBtoHSV(c);
        // Negative hues belong to the last sector: bring them to one turn.
        const KRColor3f wrapped(hsv.r < 0 ? hsv.r + 1 : hsv.r, hsv.g, hsv.b);
        expectNear(KRColorServer::HSVtoRGB(wrapped), c);
        // HSL needs no such wrapping: HSLtoRGB takes the negative hue directly.
        expectNear(KRColorServer::HSLtoRGB(KRColorServer::RGBtoHSL(c)), c);
    }
    expectNear(KRColorServer::RGBtoHSV(KRColor3f(0.5f, 0.25f, 0)), KRColor3f(1.0f / 12.0f, 1, 0.5f));
    expectNear(KRColorServer::RGBtoHSV(KRColor3f(0.4f, 0.4f, 0.4f)), KRColor3f(0, 0, 0.4f));
    // Intensity is the mean of the channels and saturation is 1 - min / intensity. For (0.6, 0.3,
    // 0.3) the mean is 0.4 and the saturation 1 - 0.3 / 0.4 = 0.25.
    expectNear(KRColorServer::RGBtoHSI(KRColor3f(0.6f, 0.3f, 0)), KRColor3f(1.0f / 12.0f, 1, 0.3f));
    expectNear(KRColorServer::RGBtoHSI(KRColor3f(0.6f, 0.3f, 0.3f)), KRColor3f(0, 0.25f, 0.4f));
    expectNear(KRColorServer::RGBtoHSI(KRColor3f(0.4f, 0.4f, 0.4f)), KRColor3f(0, 0, 0.4f));
}

TEST_F(KRColorServerTest, ByteFormsGoThroughTheFloatRules) {
    // Hue -0.0837: its byte is the low 8 bits of -21.
    EXPECT_EQ(KRColorServer::RGBtoHSL(KRColor3ub(255, 0, 128)), KRColor3ub(235, 255, 127));
    // The in-place call must give the same bytes as the one that returns its result.
    KRColor3ub c(255, 0, 128);
    KRColorServer::RGBtoHSL(c, c);
    EXPECT_EQ(c, KRColor3ub(235, 255, 127));
    // Lightness byte 127 is slightly below one half, so full saturation reaches 2 * 127 = 254 and
    // not 255.
    EXPECT_EQ(KRColorServer::HSLtoRGB(KRColor3ub(0, 255, 127)), KRColor3ub(254, 0, 0));
    // The hue is 128 / 255 / 6 = 0.0837 turns, and 0.0837 * 255 = 21.3 is cut to 21.
    EXPECT_EQ(KRColorServer::RGBtoHSV(KRColor3ub(255, 128, 0)), KRColor3ub(21, 255, 255));
    EXPECT_EQ(KRColorServer::HSVtoRGB(KRColor3ub(0, 255, 255)), KRColor3ub(255, 0, 0));
    EXPECT_EQ(KRColorServer::RGBtoHSI(KRColor3ub(90, 90, 90)), KRColor3ub(0, 0, 90));
}

TEST_F(KRColorServerTest, HSIToRGBConvertsNothing) {
    KRColor3f f(0.1f, 0.2f, 0.3f);
    KRColorServer::HSItoRGB(f, KRColor3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(f, KRColor3f(0.1f, 0.2f, 0.3f));
    KRColor3ub b(1, 2, 3);
    KRColorServer::HSItoRGB(b, KRColor3ub(100, 100, 100));
    EXPECT_EQ(b, KRColor3ub(0, 0, 0));
    EXPECT_EQ(KRColorServer::HSItoRGB(KRColor3f(0.5f, 0.5f, 0.5f)), KRColor3f(0, 0, 0));
    EXPECT_EQ(KRColorServer::HSItoRGB(KRColor3ub(100, 100, 100)), KRColor3ub(0, 0, 0));
}

TEST_F(KRColorServerTest, MixesOfTwoColours) {
    const KRColor3ub a(200, 100, 0);
    const KRColor3ub b(0, 100, 200);
    using uc = unsigned char;
    // The single weight belongs to the second colour and the first gets 255 - 128 = 127. Red is
    // 200 * 127 / 255 = 99, green 49 + 50 = 99 and blue 200 * 128 / 255 = 100.
    EXPECT_EQ(KRColorServer::getMixedColor(a, b, uc(128)), KRColor3ub(99, 99, 100));
    EXPECT_EQ(KRColorServer::getMixedColor(a, b, 0.5f), KRColor3ub(100, 100, 100));
    // With two weights the first applies to a and the second to b, and they need not add up to
    // one: green is 25 + 50 = 75.
    EXPECT_EQ(KRColorServer::getMixedColor(a, b, 0.25f, 0.5f), KRColor3ub(50, 75, 100));
    EXPECT_EQ(KRColorServer::getMixedColor(a, b, uc(255), uc(0)), a);
    // Each quotient truncated before the sum: 1 * 128 / 255 + 1 * 127 / 255.
    EXPECT_EQ(KRColorServer::getMixedColor(KRColor3ub(1, 1, 1), KRColor3ub(1, 1, 1), uc(128)), KRColor3ub(0, 0, 0));
    // Weights above one in total wrap, they do not saturate.
    EXPECT_EQ(KRColorServer::getMixedColor(KRColor3ub(255, 0, 0), KRColor3ub(255, 0, 0), uc(255), uc(255)),
              KRColor3ub(254, 0, 0));

    const KRColor4ub a4(200, 100, 0, 0);
    const KRColor4ub b4(0, 100, 200, 255);
    // Alpha is mixed by the same rule as the colours: 0 * 127 / 255 + 255 * 128 / 255 = 128.
    EXPECT_EQ(KRColorServer::getMixedColor(a4, b4, uc(128)), KRColor4ub(99, 99, 100, 128));
    EXPECT_EQ(KRColorServer::getMixedColor(a4, b4, 0.5f), KRColor4ub(100, 100, 100, 127));
    EXPECT_EQ(KRColorServer::getMixedColor(a4, b4, uc(255), uc(255)), KRColor4ub(200, 200, 200, 255));
    EXPECT_EQ(KRColorServer::getMixedColor(a4, b4, 1.0f, 0.0f), a4);

    expectNear(KRColorServer::getMixedColor(KRColor3f(1, 0, 0), KRColor3f(0, 0, 1), 0.25f), KRColor3f(0.75f, 0, 0.25f));
    // Float mixes are neither normalised nor clamped, so weights 2 and 3 come through unchanged.
    expectNear(KRColorServer::getMixedColor(KRColor3f(1, 0, 0), KRColor3f(0, 0, 1), 2.0f, 3.0f), KRColor3f(2, 0, 3));
}

TEST_F(KRColorServerTest, GradientsAlongArrays) {
    const KRArray<KRColor3f> rgb = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        float t;
        KRColor3f want;
    };
    // The position is scaled by the number of intervals: with three colours, 0.75 * 2 = 1.5 lies
    // halfway between entries 1 and 2. At 1 and beyond, the last entry must be returned without
    // reading a neighbour after it. NaN and negative positions give the first.
    const Case cases[] = {
        {0.75f, {0, 0.5f, 0.5f}}, {0.5f, {0, 1, 0}}, {0.25f, {0.5f, 0.5f, 0}}, {0.0f, {1, 0, 0}},
        {-2.0f, {1, 0, 0}},       {kNan, {1, 0, 0}}, {1.0f, {0, 0, 1}},        {kInf, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        expectNear(KRColorServer::getMixedColor(rgb, c.t), c.want);
    }
    // An empty array has nothing to interpolate and gives white.
    EXPECT_EQ(KRColorServer::getMixedColor(KRArray<KRColor3f>(), 0.5f), KRColor3f(1, 1, 1));
    EXPECT_EQ(KRColorServer::getMixedColor(KRArray<KRColor3ub>(), 0.5f), KRColor3ub(255, 255, 255));
    EXPECT_EQ(KRColorServer::getMixedColor(KRArray<KRColor4ub>(), 0.5f), kWhite);
    // A single entry has no interval, so the position does not matter.
    EXPECT_EQ(KRColorServer::getMixedColor(KRArray<KRColor3ub>{{1, 2, 3}}, 0.9f), KRColor3ub(1, 2, 3));

    const KRArray<KRColor3ub> bytes = {{0, 0, 0}, {200, 100, 0}};
    EXPECT_EQ(KRColorServer::getMixedColor(bytes, 0.5f), KRColor3ub(100, 50, 0));
    const KRArray<KRColor4ub> rgba = {{0, 0, 0, 255}, {200, 100, 0, 55}, {0, 0, 0, 0}};
    // 0.25 * 2 = 0.5 is halfway between the first two entries, and alpha becomes (255 + 55) / 2 =
    // 155.
    EXPECT_EQ(KRColorServer::getMixedColor(rgba, 0.25f), KRColor4ub(100, 50, 0, 155));
}

TEST_F(KRColorServerTest, ScaledSaturationAndLightness) {
    // Red has saturation 1 and lightness 0.5. Scaling saturation by 0 leaves the grey of that
    // lightness; scaling lightness by 1.5 gives 0.75, which is (1, 0.5, 0.5).
    expectNear(KRColorServer::getScaledSL(KRColor3f(1, 0, 0), 0.0f, 1.0f), KRColor3f(0.5f, 0.5f, 0.5f));
    expectNear(KRColorServer::getScaledSL(KRColor3f(1, 0, 0), 1.0f, 1.5f), KRColor3f(1, 0.5f, 0.5f));
    EXPECT_EQ(KRColorServer::getScaledSL(KRColor3ub(255, 0, 0), 1.0f, 0.5f), KRColor3ub(127, 0, 0));
    // getScaledL multiplies the channels directly and clamps each at 1. Here 0.5 and 0.9 both end
    // at 1, so the hue may shift.
    expectNear(KRColorServer::getScaledL(KRColor3f(0.2f, 0.5f, 0.9f), 2.0f), KRColor3f(0.4f, 1, 1));
    EXPECT_EQ(KRColorServer::getScaledL(KRColor3ub(51, 102, 255), 0.5f), KRColor3ub(25, 51, 127));
    // 102 * 3 = 306 saturates at 255, unlike the byte mixes, which wrap.
    EXPECT_EQ(KRColorServer::getScaledL(KRColor3ub(51, 102, 255), 3.0f), KRColor3ub(153, 255, 255));
}

TEST_F(KRColorServerTest, CyclicPalettesWrapEveryIndex) {
    const KRColor3ub five[] = {{255, 0, 0}, {191, 63, 0}, {127, 127, 0}, {63, 191, 0}, {0, 255, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(KRColorServer::getCyclicColor5_3ub(i), five[i]) << i;
    }
    struct Case {
        int index, same;
    };
    // Negative indices count back from the end, never before the table.
    const Case cases[] = {{7, 2}, {-1, 4}, {-5, 0}, {-6, 4}, {INT_MIN, INT_MIN % 5 + 5}, {INT_MAX, INT_MAX % 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRColorServer::getCyclicColor5(c.index), KRColorServer::getCyclicColor5(c.same)) << c.index;
    }
    EXPECT_EQ(KRColorServer::getCyclicColor12(0), KRColor3f(1, 0, 0));
    EXPECT_EQ(KRColorServer::getCyclicColor12(11), KRColor3f(0, 0.5f, 0.5f));
    EXPECT_EQ(KRColorServer::getCyclicColor12(-1), KRColor3f(0, 0.5f, 0.5f));
    // 17 wraps to 5.
    EXPECT_EQ(KRColorServer::getCyclicColor12(17), KRColor3f(0, 0, 0.5f));
    EXPECT_EQ(KRColorServer::getCyclicColor12_3ub(INT_MIN), KRColor3ub(0, 0, 255));  // INT_MIN mod 12 is 4
}

TEST_F(KRColorServerTest, ValueToColourOnALinearScale) {
    KRColor4ub c = kUnset;
    // (15 - 10) / (20 - 10) = 0.5, the middle of the yellow-to-red ramp.
    KRColorServer::getColorFromValue(c, 15.0f, 0, 10.0f, 20.0f);
    EXPECT_EQ(c, KRColor4ub(255, 127, 0, 255));
    KRColorServer::getColorFromValue(c, 99.0f, 4, 10.0f, 20.0f);
    EXPECT_EQ(c, kWhite);
    // A scale without width gives white, as whole arrays do.
    c = kUnset;
    KRColorServer::getColorFromValue(c, 3.0f, 0, 3.0f, 3.0f);
    EXPECT_EQ(c, kWhite);
    c = kUnset;
    // An unknown type outranks the flat-scale rule: the output is not even set to white.
    KRColorServer::getColorFromValue(c, 3.0f, 9, 3.0f, 3.0f);
    EXPECT_EQ(c, kUnset);
}

TEST_F(KRColorServerTest, WholeArraysLinear) {
    const KRArray<float> values = {0, 5, 10, kNan};
    KRArray<KRColor4ub> out;
    // Bounds of -1 and -1 ask for the range of the data, here 0 to 10. The NaN must not disturb
    // that range, and its own entry becomes white.
    KRColorServer::genColorsFromValues(out, values, 0, -1, -1);
    const KRArray<KRColor4ub> want = {{255, 255, 0, 255}, {255, 127, 0, 255}, {255, 0, 0, 255}, kWhite};
    EXPECT_EQ(out, want);

    KRArray<KRColor4ub> fromDoubles;
    KRColorServer::genColorsFromValues(fromDoubles, KRArray<double>{0, 5, 10, std::nan("")}, 0, -1.0, -1.0);
    EXPECT_EQ(fromDoubles, want);

    // Explicit bounds clamp the values outside them.
    KRColorServer::genColorsFromValues(out, KRArray<float>{-4, 25}, 4, 0, 20);
    EXPECT_EQ(out, (KRArray<KRColor4ub>{{0, 0, 0, 255}, kWhite}));
}

TEST_F(KRColorServerTest, WholeArraysOfEqualBoundsAreWhite) {
    // The output starts longer than the input and must shrink to its length.
    KRArray<KRColor4ub> out(5, kUnset);
    KRColorServer::genColorsFromValues(out, KRArray<float>{3, 3, 3}, 0, -1, -1);
    EXPECT_EQ(out, KRArray<KRColor4ub>(3, kWhite));
    // Equal bounds other than the -1 pair are taken as given and make a scale without width.
    KRColorServer::genColorsFromValues(out, KRArray<double>{1, 2}, 0, 7.0, 7.0);
    EXPECT_EQ(out, KRArray<KRColor4ub>(2, kWhite));
}

TEST_F(KRColorServerTest, WholeArraysKeepEntriesAnUnknownTypeDoesNotColour) {
    KRArray<KRColor4ub> out(1, kUnset);
    // Three rules meet here. The existing entry stays because type 9 has no colour, the entry
    // added by resizing is the default opaque black, and infinity becomes white before the type is
    // considered.
    KRColorServer::genColorsFromValues(out, KRArray<float>{1, 2, kInf}, 9, 0, 4);
    EXPECT_EQ(out, (KRArray<KRColor4ub>{kUnset, {0, 0, 0, 255}, kWhite}));
}

TEST_F(KRColorServerTest, WholeArraysLogarithmic) {
    const KRArray<float> values = {1000, 100, 1, 0, -3, kNan};
    // With -1 for both bounds and the decades, the top is the largest value, 1000, over six
    // decades: 100 sits at 1 - 1 / 6 = 5/6 and 1 at 0.5. Zero and negative values go to the low
    // end. NaN has no position and is checked separately.
    const float t[] = {1.0f, 5.0f / 6.0f, 0.5f, 0.0f, 0.0f};
    KRArray<KRColor4ub> out;
    KRColorServer::genColorsFromValues_LogScale(out, values, 2, -1, -1, -1);
    ASSERT_EQ(out.size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i], fromNormalized(t[i], 2)) << i;
    }
    EXPECT_EQ(out[5], kWhite);

    KRArray<KRColor4ub> fromDoubles;
    KRColorServer::genColorsFromValues_LogScale(fromDoubles, KRArray<double>{1000, 100, 1, 0, -3, std::nan("")}, 2,
                                                -1.0, -1.0, -1.0);
    EXPECT_EQ(fromDoubles, out);

    // Equal bounds are no special case here; three decades reach 0 at 1.
    KRColorServer::genColorsFromValues_LogScale(out, KRArray<float>{1, 1000, 1e6f}, 4, 1000, 1000, 3);
    EXPECT_EQ(out, (KRArray<KRColor4ub>{{0, 0, 0, 255}, kWhite, kWhite}));
}

TEST_F(KRColorServerTest, PartialUpdatesTouchOnlyListedValidItems) {
    const KRArray<float> values = {0, 5, 10, kNan};
    KRArray<KRColor4ub> colors(4, kUnset);
    // Entries 1 and 3 are updated. -1, 4 and 100 lie outside the arrays and must be skipped
    // without any access.
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{1, 3, -1, 4, 100}, colors, values, 0, 0, 10);
    EXPECT_EQ(colors, (KRArray<KRColor4ub>{kUnset, {255, 127, 0, 255}, kUnset, kWhite}));

    // When colours and values differ in length nothing is updated, even for indices valid in both.
    KRArray<KRColor4ub> shorter(3, kUnset);
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{0, 1}, shorter, values, 0, 0, 10);
    EXPECT_EQ(shorter, KRArray<KRColor4ub>(3, kUnset));

    KRArray<KRColor4ub> fromDoubles(3, kUnset);
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{2}, fromDoubles, KRArray<double>{0, 0, 10}, 4, 0.0, 10.0);
    EXPECT_EQ(fromDoubles, (KRArray<KRColor4ub>{kUnset, kUnset, kWhite}));

    // A scale without width gives white, as whole arrays do.
    KRArray<KRColor4ub> flat(2, kUnset);
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{0}, flat, KRArray<float>{2, 2}, 0, 2, 2);
    EXPECT_EQ(flat, (KRArray<KRColor4ub>{kWhite, kUnset}));
}

TEST_F(KRColorServerTest, PartialUpdateOfIntsShiftsTheScale) {
    KRArray<KRColor4ub> colors(3, kUnset);
    // The lower end lies 0.2 below the given minimum: 0 maps to 0.2 / 4.2 = 0.048, byte 12, while
    // 4 maps to 4.2 / 4.2 = 1. The shift keeps the lowest value off the very start of the ramp.
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{0, 1, 2}, colors, KRArray<int>{0, 4, -9}, 4, 0, 4);
    EXPECT_EQ(colors[0], fromNormalized(0.2f / 4.2f, 4));
    EXPECT_EQ(colors[0], KRColor4ub(12, 12, 12, 255));
    EXPECT_EQ(colors[1], kWhite);
    EXPECT_EQ(colors[2], KRColor4ub(0, 0, 0, 255));

    // Equal and extreme bounds keep a positive width.
    KRArray<KRColor4ub> wide(2, kUnset);
    // The scale is just 0.2 wide here. INT_MIN - INT_MAX would overflow an int, and a float cannot
    // hold 0.2 beside 2147483647, so the position needs wider arithmetic.
    KRColorServer::partialUpdateColorsFromValues(KRArray<int>{0, 1}, wide, KRArray<int>{INT_MAX, INT_MIN}, 4, INT_MAX,
                                                 INT_MAX);
    EXPECT_EQ(wide[0], kWhite);
    EXPECT_EQ(wide[1], KRColor4ub(0, 0, 0, 255));
}

TEST_F(KRColorServerTest, PartialUpdatesLogarithmic) {
    KRArray<KRColor4ub> colors(4, kUnset);
    // The lower bound 555 lies above the upper bound 100 and has no influence on the result. Six
    // decades below 100 put the value 1 at 1 - 2 / 6.
    KRColorServer::partialUpdateColorsFromValues_LogScale(KRArray<int>{0, 1, 3}, colors,
                                                          KRArray<float>{100, 1, 0, kNan}, 2, 555, 100, -1);
    EXPECT_EQ(colors[0], fromNormalized(1.0f, 2));
    EXPECT_EQ(colors[1], fromNormalized(1.0f - 2.0f / 6.0f, 2));
    EXPECT_EQ(colors[2], kUnset);
    EXPECT_EQ(colors[3], kWhite);

    KRArray<KRColor4ub> fromDoubles(2, kUnset);
    // 10 is one decade below 100 on a scale of two, so it lands at 0.5, byte 127.
    KRColorServer::partialUpdateColorsFromValues_LogScale(KRArray<int>{1}, fromDoubles, KRArray<double>{1, 10}, 4, 0.0,
                                                          100.0, 2.0);
    EXPECT_EQ(fromDoubles, (KRArray<KRColor4ub>{kUnset, {127, 127, 127, 255}}));
}

TEST_F(KRColorServerTest, DistinctColours) {
    KRArray<KRColor3ub> out(2, KRColor3ub(9, 9, 9));
    KRColorServer::genCyclicColors(out, 8);
    // Blue runs fastest, in steps of 85, then green. The two old entries must be replaced, not
    // added to.
    const KRArray<KRColor3ub> eight = {{0, 0, 0},   {0, 0, 85},   {0, 0, 170},   {0, 0, 255},
                                       {0, 255, 0}, {0, 255, 85}, {0, 255, 170}, {0, 255, 255}};
    EXPECT_EQ(out, eight);

    KRColorServer::genCyclicColors(out, 2);
    EXPECT_EQ(out, (KRArray<KRColor3ub>{{122, 122, 0}, {122, 122, 255}}));
    KRColorServer::genCyclicColors(out, 1);
    EXPECT_EQ(out, (KRArray<KRColor3ub>{{255, 0, 0}}));
    // Counts of zero or less empty the output, even at INT_MIN, where negating the count would
    // overflow.
    for (int n : {0, -1, INT_MIN}) {
        KRColorServer::genCyclicColors(out, n);
        EXPECT_TRUE(out.empty()) << n;
    }

    KRArray<KRColor4ub> rgba;
    // The RGBA form gives the same colours as the RGB form with full alpha.
    KRColorServer::genCyclicColors(rgba, 2);
    EXPECT_EQ(rgba, (KRArray<KRColor4ub>{{122, 122, 0, 255}, {122, 122, 255, 255}}));
}

TEST_F(KRColorServerTest, DistinctColoursDiffer) {
    for (int n : {5, 27, 30, 100}) {
        KRArray<KRColor3ub> out;
        KRColorServer::genCyclicColors(out, n);
        // An empty list would pass the pair loops without comparing anything, so it is ruled out
        // first.
        ASSERT_FALSE(out.empty()) << n;
        for (long long i = 0; i < out.size(); ++i) {
            for (long long j = i + 1; j < out.size(); ++j) {
                EXPECT_NE(out[i], out[j]) << n << ": " << i << " and " << j;
            }
        }
    }
}

TEST_F(KRColorServerTest, ConvertColorsResizesAndTruncates) {
    KRArray<KRColor3ub> out(5, KRColor3ub(9, 9, 9));
    // The output shrinks from five entries to two. The second colour shows the channel rule: 382
    // wraps to 126, -25 wraps to 231, and NaN becomes 0.
    KRColorServer::convertColors(out, KRArray<KRColor3f>{{1, 0.5f, 0}, {1.5f, -0.1f, kNan}});
    EXPECT_EQ(out, (KRArray<KRColor3ub>{{255, 127, 0}, {126, 231, 0}}));
    KRColorServer::convertColors(out, KRArray<KRColor3f>());
    EXPECT_TRUE(out.empty());
}
