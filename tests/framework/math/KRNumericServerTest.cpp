/*
 * Checks the lookup tables for a fast base-2 logarithm and a piecewise linear mapping through
 * given points. The tables are static and shared by the tests, so each table test requests the
 * table it needs before reading it. tableLog2 then combines a table entry with the float's
 * exponent, and the result is compared with std::log2.
 */
#include "framework/math/KRNumericServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// log2 of a positive normal float read from table i, as the decimation does.
float tableLog2(float x, int i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int n = KRNumericServer::fastLogTables_n[i];
    const int exponent = static_cast<int>(bits >> 23) - 127;
    // The top n of the 23 mantissa bits select the entry. With n = 8, 3.7 = 2 * 1.85 gives
    // exponent 1 and index 217, so the result is 1 + log2(1 + 217/256), about 1.886, against the
    // true 1.888.
    return static_cast<float>(exponent) + KRNumericServer::fastLogTables[i][(bits & 0x7FFFFFu) >> (23 - n)];
}

}  // namespace

TEST(KRNumericServerTest, FastLogTablesAreBuiltOnceOnRequest) {
    KRNumericServer::updateFastLogTable(0);
    const float* table = KRNumericServer::fastLogTables[0];
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_NEAR(table[128], std::log2(1.5f), 1e-6f);
    EXPECT_NEAR(table[255], std::log2(1.0f + 255.0f / 256.0f), 1e-6f);
    // A repeated request must keep the address, so a pointer fetched earlier still refers to the
    // current table.
    KRNumericServer::updateFastLogTable(0);
    EXPECT_EQ(KRNumericServer::fastLogTables[0], table);

    // Indices outside the five tables do nothing.
    KRNumericServer::updateFastLogTable(-1);
    KRNumericServer::updateFastLogTable(5);
}

TEST(KRNumericServerTest, TablesResolveTheirMantissaBits) {
    for (int i = 0; i < KRNumericServer::s_numFastLogTables; ++i) {
        KRNumericServer::updateFastLogTable(i);
        ASSERT_NE(KRNumericServer::fastLogTables[i], nullptr) << i;
        // Dropping the lower mantissa bits changes the mantissa by less than 1/2^n, and log2 has a
        // slope of at most about 1.443 on [1, 2), so the error stays below 2/2^n.
        const float tolerance = 2.0f / static_cast<float>(1 << KRNumericServer::fastLogTables_n[i]);
        for (float x : {1.0f, 1.5f, 3.7f, 1000.0f, 0.01f}) {
            EXPECT_NEAR(tableLog2(x, i), std::log2(x), tolerance) << i << " " << x;
        }
    }
}

TEST(KRNumericServerTest, LinearMappingThroughPoints) {
    const float xs[] = {0, 1, 2};
    const float ys[] = {0, 10, 0};
    const KRStaticArray<const float> vx(xs, 3);
    const KRStaticArray<const float> vy(ys, 3);
    struct Case {
        float x, y;
    };
    // The last two arguments are the slopes before the first and after the last point: -2 maps to
    // 0 + 1 * (-2) = -2 and 3 to 0 - 1 * (3 - 2) = -1. Between points it interpolates: 1.25 gives
    // 10 - 10 * 0.25 = 7.5.
    const Case cases[] = {{0.5f, 5}, {-2, -2}, {3, -1}, {0, 0}, {1, 10}, {2, 0}, {1.5f, 5}, {1.25f, 7.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KRNumericServer::linearMapping(c.x, vx, vy, 1, -1), c.y) << c.x;
    }
}

TEST(KRNumericServerTest, LinearMappingOfFewOrMismatchedPoints) {
    const float xs[] = {1, 2, 3};
    const float ys[] = {5, 7};
    // One point: two half-lines.
    EXPECT_FLOAT_EQ(KRNumericServer::linearMapping(3, {xs, 1}, {ys, 1}, 2, 3), 11);
    // Left of the single point (1, 5) the first slope applies: 5 + 2 * (0 - 1) = 3. To the right,
    // x = 3 used the second: 5 + 3 * 2 = 11.
    EXPECT_FLOAT_EQ(KRNumericServer::linearMapping(0, {xs, 1}, {ys, 1}, 2, 3), 3);
    // The third x has no y: only two points are used.
    EXPECT_FLOAT_EQ(KRNumericServer::linearMapping(3, {xs, 3}, {ys, 2}, 0, 1), 8);
    // With no points the result is 0, whatever the slopes; with points, a NaN input comes back as
    // NaN.
    EXPECT_FLOAT_EQ(KRNumericServer::linearMapping(3, {}, {}, 0, 1), 0);
    EXPECT_TRUE(
        std::isnan(KRNumericServer::linearMapping(std::numeric_limits<float>::quiet_NaN(), {xs, 2}, {ys, 2}, 0, 1)));
}
