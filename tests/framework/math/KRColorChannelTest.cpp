/*
 * Checks the conversion between float channels and bytes: truncate toward zero, then keep the low
 * eight bits, with values beyond 64 bits saturated first.
 */
#include "framework/math/KRColorChannel.h"

#include <gtest/gtest.h>

#include <limits>

TEST(KRColorChannelTest, FloatToByteTruncatesAndKeepsTheLowEightBits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int byte;
    };
    const Case cases[] = {
        {0.0f, 0},     {0.5f, 127}, {1.0f, 255},
        {0.999f, 254}, {1.5f, 126},  // 382 wraps
        {-0.1f, 231},                // -25 wraps
        {2.0f, 254},   {-1.0f, 1},  {std::numeric_limits<float>::quiet_NaN(), 0},
        {inf, 255},    {-inf, 0},  // saturated to the 64-bit ends first
        {1e30f, 255},  {-1e30f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRColorChannel::floatToByte(c.x), c.byte) << c.x;
    }
}

TEST(KRColorChannelTest, TruncationIsTowardZero) {
    // -3.9 truncates to -3, whose low byte is 256 - 3 = 253. 16777218 is 2^24 + 2, leaving 2, and
    // 3.0e9 is a multiple of 256, leaving 0.
    EXPECT_EQ(KRColorChannel::truncToByte(3.9f), 3);
    EXPECT_EQ(KRColorChannel::truncToByte(-3.9f), 253);
    EXPECT_EQ(KRColorChannel::truncToByte(16777218.0f), 2);
    // Beyond the int range: a cast through int would be undefined.
    EXPECT_EQ(KRColorChannel::truncToByte(3.0e9f), 0);
    EXPECT_EQ(KRColorChannel::truncToByte(-3.0e9f), 0);
    // 2^63 is one past the largest 64-bit integer and saturates to it, a number ending in 0xFF.
    // -2^63 is representable and ends in a zero byte.
    EXPECT_EQ(KRColorChannel::truncToByte(9223372036854775808.0f), 0xFF);
    EXPECT_EQ(KRColorChannel::truncToByte(-9223372036854775808.0f), 0);
}

TEST(KRColorChannelTest, ByteToFloatDividesBy255) {
    EXPECT_EQ(KRColorChannel::byteToFloat(0), 0.0f);
    EXPECT_EQ(KRColorChannel::byteToFloat(255), 1.0f);
    EXPECT_EQ(KRColorChannel::byteToFloat(51), 51.0f / 255.0f);
}
