/*
 * Builds base-2 logarithm tables on request and evaluates piecewise-linear functions through given
 * points. The two tasks share nothing: the table builder alone writes the static pointer array
 * here, storing a table only once its last entry is computed, while the mapping works purely on
 * its arguments.
 */
#include "framework/math/KRNumericServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Zero-initialised before any code runs; the tables are never released
// because readers may use them until the process ends.
float* KRNumericServer::fastLogTables[KRNumericServer::s_numFastLogTables] = {};

namespace {

const float kLn2 = 0.6931472f;
const std::uint32_t kOneBits = 0x3F800000u;  // 1.0f

float floatFromBits(std::uint32_t bits) {
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

void KRNumericServer::updateFastLogTable(int i) {
    if (i < 0 || i >= s_numFastLogTables || fastLogTables[i]) {
        return;
    }
    const int n = fastLogTables_n[i];
    const std::uint32_t count = 1u << n;
    // Distance between neighbouring entries in mantissa units. For n = 8 it is 2^15, so k = 128
    // yields the float 1.5 and an entry of about 0.585.
    const std::uint32_t step = 1u << (23 - n);
    float* table = new float[count];
    for (std::uint32_t k = 0; k < count; ++k) {
        table[k] = std::log(floatFromBits(kOneBits + k * step)) / kLn2;
    }
    fastLogTables[i] = table;
}

float KRNumericServer::linearMapping(float x, const KRStaticArray<const float>& xs,
                                     const KRStaticArray<const float>& ys, float slopeBelow, float slopeAbove) {
    const long long n = std::min(xs.size(), ys.size());
    if (n == 0) {
        return 0.0f;
    }
    if (x <= xs[0]) {
        return (x - xs[0]) * slopeBelow + ys[0];
    }
    for (long long i = 1; i < n; ++i) {
        if (x <= xs[i]) {
            // Measured from the right end of the segment: with points (0, 0) and (2, 10), x = 1
            // gives (-1)(-10) / (-2) + 10 = 5.
            return (x - xs[i]) * (ys[i - 1] - ys[i]) / (xs[i - 1] - xs[i]) + ys[i];
        }
    }
    return (x - xs[n - 1]) * slopeAbove + ys[n - 1];
}
