/*
 * Converts three-byte colours from float and four-byte colours, and to and from hue, saturation
 * and lightness. The HSL code works on channels in [0, 1]: bytes are divided by 255 on the way in
 * and truncated on the way out. setHSL derives a low and a high level from saturation and
 * lightness, then samples one periodic curve at three hues a third of a turn apart.
 */
#include "framework/math/KRColor3ub.h"

#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRColorChannel.h"

#include <algorithm>
#include <cmath>

namespace {

const float kOneThird = 1.0f / 3.0f;
const float kOneSixth = 1.0f / 6.0f;
const float kTwoThirds = 2.0f / 3.0f;

// Brings t into [0, 1] by whole turns. Far-off values are reduced first:
// stepping by 1 would never reach the range from an infinite or huge value.
float wrapUnit(float t) {
    // fmod keeps the sign, so the loops are still needed: -2.25 becomes -0.25, then 0.75. An
    // infinite t becomes NaN, which fails both loop tests and is returned.
    if (std::fabs(t) > 2.0f) {
        t = std::fmod(t, 1.0f);
    }
    while (t < 0.0f) {
        t += 1.0f;
    }
    while (t > 1.0f) {
        t -= 1.0f;
    }
    return t;
}

// The curve a channel follows over one turn of hue: up from p to q in the first sixth, flat at q
// to the half, down to p at two thirds, then flat at p. A NaN t fails each test and gives p.
float hslChannel(float p, float q, float t) {
    t = wrapUnit(t);
    if (t < kOneSixth) {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < kTwoThirds) {
        return p + (q - p) * (kTwoThirds - t) * 6.0f;
    }
    return p;
}

}  // namespace

void KRColor3ub::setRGB(const KRColor3f& c) {
    r = KRColorChannel::floatToByte(c.r);
    g = KRColorChannel::floatToByte(c.g);
    b = KRColorChannel::floatToByte(c.b);
}

void KRColor3ub::setRGB(const KRColor4ub& c) {
    r = c.r;
    g = c.g;
    b = c.b;
}

void KRColor3ub::setRGB(const KRColor4f& c) {
    r = KRColorChannel::floatToByte(c.r);
    g = KRColorChannel::floatToByte(c.g);
    b = KRColorChannel::floatToByte(c.b);
}

void KRColor3ub::getHSL(float& hue, float& saturation, float& lightness) const {
    const float rf = KRColorChannel::byteToFloat(r);
    const float gf = KRColorChannel::byteToFloat(g);
    const float bf = KRColorChannel::byteToFloat(b);
    const float mx = std::max(rf, std::max(gf, bf));
    const float mn = std::min(rf, std::min(gf, bf));
    lightness = (mx + mn) * 50.0f;
    if (mx == mn) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    const float d = mx - mn;
    // mx is a copy of one of the channels, so exact equality is reliable. Magenta (255, 0, 255)
    // takes this branch with -60, which becomes 300 below.
    if (rf == mx) {
        hue = (gf - bf) / d * 60.0f;
    } else if (gf == mx) {
        hue = (bf - rf) / d * 60.0f + 120.0f;
    } else {
        hue = (rf - gf) / d * 60.0f + 240.0f;
    }
    // The red formula lies in [-60, 60]: one turn is enough.
    while (hue < 0.0f) {
        hue += 360.0f;
    }
    // Not the same threshold as setHSL's (strictly below 50 there).
    if (lightness <= 50.0f) {
        saturation = d / (mx + mn) * 100.0f;
    } else {
        saturation = d / (2.0f - (mx + mn)) * 100.0f;
    }
}

void KRColor3ub::setHSL(float hue, float saturation, float lightness) {
    const float s = saturation / 100.0f;
    const float l = lightness / 100.0f;
    if (s == 0.0f) {
        const unsigned char grey = KRColorChannel::floatToByte(l);
        set(grey, grey, grey);
        return;
    }
    // q is the high level and p the low one, with l midway. Hue 0, saturation 100, lightness 50
    // give q = 1 and p = 0, hence (255, 0, 0).
    const float q = lightness < 50.0f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    const float k = hue / 360.0f;
    r = KRColorChannel::floatToByte(hslChannel(p, q, k + kOneThird));
    g = KRColorChannel::floatToByte(hslChannel(p, q, k));
    b = KRColorChannel::floatToByte(hslChannel(p, q, k - kOneThird));
}
