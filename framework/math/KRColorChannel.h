#pragma once

#include <cmath>

// The two fixed rules by which every colour conversion turns float channels
// (0 to 1) into bytes (0 to 255) and back.
//
// Float to byte: the integer part (truncation toward zero) of x * 255 in
// single precision, keeping its low 8 bits; no rounding, no clamping, so 0.5
// gives 127, 1 gives 255, 1.5 gives 126 and -0.1 gives 231. A plain cast of
// an out-of-range float is undefined, so the conversion is spelled out: NaN
// gives 0, the product goes through a 64-bit integer, and products beyond the
// 64-bit range saturate to its ends first (+inf gives 255, -inf gives 0).
//
// Byte to float: x / 255 in single precision.
class KRColorChannel {
public:
    // The low 8 bits of the integer part of v (NaN: 0; beyond the 64-bit
    // range: the low 8 bits of the nearest 64-bit end).
    static unsigned char truncToByte(float v) {
        // 2^63 is exactly representable as a float: the 64-bit range is
        // [-2^63, 2^63).
        const float limit = 9223372036854775808.0f;
        if (std::isnan(v)) {
            return 0;
        }
        if (v >= limit) {
            return 0xFF;
        }
        if (v < -limit) {
            return 0;
        }
        return static_cast<unsigned char>(static_cast<long long>(v) & 0xFF);
    }

    static unsigned char floatToByte(float x) { return truncToByte(x * 255.0f); }

    static float byteToFloat(unsigned char b) { return static_cast<float>(b) / 255.0f; }
};
