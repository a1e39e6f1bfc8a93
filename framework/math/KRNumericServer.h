#pragma once

#include "framework/core/KRStaticArray.h"

// Numeric helpers shared by the decimation, the size field and the settings
// that map one quantity onto another.
//
// Fast base-2 logarithm: table i (0 to 4) resolves the top
// fastLogTables_n[i] mantissa bits of a float; entry k is
// log2(1 + k / 2^n). A reader computes log2 of a positive normal float x as
// (biased exponent - 127) + table[mantissa bits >> (23 - n)], and the natural
// logarithm as that times 0.6931472. Tables are built on request, once, and
// kept for the life of the process; building and reading take no lock, so a
// table is built before the code that reads it runs.
class KRNumericServer {
public:
    static constexpr int s_numFastLogTables = 5;
    static constexpr int fastLogTables_n[s_numFastLogTables] = {8, 10, 12, 14, 16};
    // Null until updateFastLogTable builds them.
    static float* fastLogTables[s_numFastLogTables];

    // Builds table i if it is not built yet; other indices do nothing.
    static void updateFastLogTable(int i);

    // The piecewise-linear function through the points (xs[i], ys[i]) at x,
    // extended below the first point by a line of slope slopeBelow and above
    // the last by one of slope slopeAbove; single precision. The xs are
    // increasing. Only the first min(xs, ys) points are used; without points
    // the result is 0.
    static float linearMapping(float x, const KRStaticArray<const float>& xs, const KRStaticArray<const float>& ys,
                               float slopeBelow, float slopeAbove);
};
