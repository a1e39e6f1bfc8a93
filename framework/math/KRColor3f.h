#pragma once

// An RGB colour of three floats, r, g then b, each 0 to 1 by convention
// (nothing clamps them). Plain value type: an array of KRColor3f is a flat
// array of float triples. Constructed without values it is black.
//
// The colour-model functions of KRColorServer also store a converted colour
// in it: hue, saturation, then lightness, value or intensity.
class KRColor3f {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr KRColor3f() = default;
    constexpr KRColor3f(float rv, float gv, float bv) : r(rv), g(gv), b(bv) {}

    constexpr void set(float rv, float gv, float bv) {
        r = rv;
        g = gv;
        b = bv;
    }

    // Exact comparisons, channel by channel.
    constexpr bool operator==(const KRColor3f& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const KRColor3f& o) const { return !(*this == o); }
};

static_assert(sizeof(KRColor3f) == 3 * sizeof(float), "KRColor3f is three packed floats");
