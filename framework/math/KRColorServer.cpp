/*
 * Converts colours between RGB and hue-based models, mixes and scales them, and turns numbers into
 * colours. The byte forms of the model conversions go through floats and are truncated back. A
 * value is first placed on a linear or logarithmic scale, then clamped to [0, 1], then handed to
 * rampColor, which picks the ramp by type. Ramp type 5 reads the shared m_mixColors at the time of
 * the call, so that array has to be assigned beforehand; while it is empty the type gives white.
 * Whole-array forms can work out their own bounds, whereas the partial updates use the bounds they
 * are given.
 */
#include "framework/math/KRColorServer.h"

#include "framework/core/KRArrayServer.h"
#include "framework/math/KRColorChannel.h"

#include <algorithm>
#include <cmath>

// Constant-initialised: no colouring call can see them unset.
constexpr KRColor3f KRColorServer::s_cyclicColors5[5] = {
    {1.0f, 0.0f, 0.0f}, {0.75f, 0.25f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.25f, 0.75f, 0.0f}, {0.0f, 1.0f, 0.0f},
};

// Six hues in pairs, each at full strength and then at half, so entries 2k and 2k + 1 share a hue.
constexpr KRColor3f KRColorServer::s_cyclicColors12[12] = {
    {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f},
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f},
    {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.5f},
};

// Empty until a caller assigns it; its constructor is a constant
// initialisation, so it is valid before any other static initialiser runs.
KRArray<KRColor4ub> KRColorServer::m_mixColors;

namespace {

// Hues in this file are fractions of a turn, not the degrees of KRColor3ub::getHSL: yellow is 1/6,
// green 1/3, cyan 1/2.
const float kOneSixth = 1.0f / 6.0f;
const float kOneThird = 1.0f / 3.0f;
const float kTwoThirds = 2.0f / 3.0f;
const float kFiveSixths = 5.0f / 6.0f;
// The colour of non-finite values, of scales without width and of an empty gradient.
const KRColor4ub kWhite(255, 255, 255, 255);
const KRColor4ub kBlack4(0, 0, 0, 255);

KRColor3f toFloat(const KRColor3ub& c) {
    return KRColor3f(KRColorChannel::byteToFloat(c.r), KRColorChannel::byteToFloat(c.g),
                     KRColorChannel::byteToFloat(c.b));
}

// Truncates each channel, so 0.75 becomes 191 (from 191.25) and 0.5 becomes 127.
KRColor3ub toByte(const KRColor3f& c) {
    return KRColor3ub(KRColorChannel::floatToByte(c.r), KRColorChannel::floatToByte(c.g),
                      KRColorChannel::floatToByte(c.b));
}

float maxOf(const KRColor3f& c) { return std::max(c.r, std::max(c.g, c.b)); }

float minOf(const KRColor3f& c) { return std::min(c.r, std::min(c.g, c.b)); }

// The hue shared by the three models, not wrapped: red wins a tie with
// green or blue, then green.
float hueOf(const KRColor3f& c, float mx, float d) {
    // Exact equality is reliable because mx is a copy of one of the channels. This branch gives
    // [-1/6, 1/6], negative when blue exceeds green: magenta (1, 0, 1) gives -1/6. The green
    // branch gives [1/6, 1/2] and the blue one [1/2, 5/6]. d must not be 0, so callers return
    // early for greys.
    if (c.r == mx) {
        return (c.g - c.b) / d / 6.0f;
    }
    if (c.g == mx) {
        return ((c.b - c.r) / d + 2.0f) / 6.0f;
    }
    return ((c.r - c.g) / d + 4.0f) / 6.0f;
}

// The result carries hue, saturation and lightness in r, g and b, in that order; hslToRgb reads
// them back the same way.
KRColor3f rgbToHsl(const KRColor3f& c) {
    const float mx = maxOf(c);
    const float mn = minOf(c);
    const float l = (mx + mn) * 0.5f;
    if (mx == mn) {
        return KRColor3f(0.0f, 0.0f, l);
    }
    const float d = mx - mn;
    // The divisor is the largest spread possible at this lightness, which keeps s within [0, 1].
    // For (0.5, 0.25, 0.25), l is 0.375 and s is 0.25 / 0.75, a third.
    const float s = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    return KRColor3f(hueOf(c, mx, d), s, l);
}

// One channel of HSL to RGB; x is wrapped by one turn at most.
float hslChannel(float p, float q, float x) {
    // One turn is enough for the hues of hueOf: they lie in [-1/6, 5/6], and a third more or less
    // stays within [-1/2, 7/6].
    if (x < 0.0f) {
        x += 1.0f;
    } else if (x > 1.0f) {
        x -= 1.0f;
    }
    if (6.0f * x < 1.0f) {
        // Rising edge from p to q; the third case is the matching falling edge, reaching p at two
        // thirds.
        return p + (q - p) * 6.0f * x;
    }
    if (2.0f * x < 1.0f) {
        return q;
    }
    if (3.0f * x < 2.0f) {
        return p + (q - p) * (kTwoThirds - x) * 6.0f;
    }
    return p;
}

KRColor3f hslToRgb(const KRColor3f& hsl) {
    const float h = hsl.r;
    const float s = hsl.g;
    const float l = hsl.b;
    // With no saturation the hue has no effect, so the three channels equal the lightness.
    if (s == 0.0f) {
        return KRColor3f(l, l, l);
    }
    // q is the highest channel level and p the lowest, with l midway between them: l = 0.25 and s
    // = 1 give q = 0.5 and p = 0. The two formulas for q agree at l = 0.5.
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    return KRColor3f(hslChannel(p, q, h + kOneThird), hslChannel(p, q, h), hslChannel(p, q, h - kOneThird));
}

KRColor3f rgbToHsv(const KRColor3f& c) {
    const float mx = maxOf(c);
    const float mn = minOf(c);
    // Covers black too, where d / mx below would be 0 / 0.
    if (mx == mn) {
        return KRColor3f(0.0f, 0.0f, mx);
    }
    const float d = mx - mn;
    return KRColor3f(hueOf(c, mx, d), d / mx, mx);
}

KRColor3f hsvToRgb(const KRColor3f& hsv) {
    const float h = hsv.r;
    const float v = hsv.b;
    // c is the spread between the highest and lowest channels and m the lowest level. In each
    // sixth of the turn one channel sits at v, one at m, and the third moves between them.
    const float c = hsv.g * v;
    const float m = v - c;
    // The moving channel: it peaks at v where 6h equals k and falls to m one sixth away on either
    // side. For h = 1/12 with s = v = 1, x(1) is 0.5, giving the orange (1, 0.5, 0).
    auto x = [&](float k) { return c * (1.0f - std::fabs(6.0f * h - k)) + m; };
    if (h < kOneSixth) {
        return KRColor3f(v, x(1.0f), m);
    }
    if (h < kOneThird) {
        return KRColor3f(x(1.0f), v, m);
    }
    if (h < 0.5f) {
        return KRColor3f(m, v, x(3.0f));
    }
    if (h < kTwoThirds) {
        return KRColor3f(m, x(3.0f), v);
    }
    if (h < kFiveSixths) {
        return KRColor3f(x(5.0f), m, v);
    }
    // Also takes h = 1, where x(5) falls to m and the result is (v, m, m), the same as for h = 0.
    return KRColor3f(v, m, x(5.0f));
}

KRColor3f rgbToHsi(const KRColor3f& c) {
    const float mx = maxOf(c);
    const float mn = minOf(c);
    const float i = (c.r + c.g + c.b) / 3.0f;
    // Returning here keeps hueOf from dividing by 0 and, for black, avoids mn / i being 0 / 0. As
    // an example of the general case, (1, 0.5, 0) gives i = 0.5, saturation 1 and hue 1/12.
    if (mx == mn) {
        return KRColor3f(0.0f, 0.0f, i);
    }
    return KRColor3f(hueOf(c, mx, mx - mn), 1.0f - mn / i, i);
}

// Linear interpolation in HSL between two stops, then back to RGB.
KRColor3f hslRamp(const KRColor3f& from, const KRColor3f& to, float t) {
    // The hue is interpolated as a plain number, not the shorter way round the circle, so the
    // order and values of the two stops decide which hues the ramp passes through.
    const float u = 1.0f - t;
    return hslToRgb(KRColor3f(from.r * u + to.r * t, from.g * u + to.g * t, from.b * u + to.b * t));
}

// t below 0 (or NaN) gives 0, t at least 1 gives 1.
template <typename T>
float clampUnit(T t) {
    if (t >= T(1)) {
        return 1.0f;
    }
    if (!(t >= T(0))) {
        return 0.0f;
    }
    // Narrowed only after the tests, so a double too large for a float is never converted.
    return static_cast<float>(t);
}

// Has to match the cases of rampColor. Callers use it so that an unknown type leaves a colour
// untouched even when the scale has no width.
bool isRampType(int type) { return type >= 0 && type <= 5; }

// The ramp of the type at t in [0, 1]; other types leave out unchanged.
void rampColor(KRColor4ub& out, float t, int type) {
    switch (type) {
        case 0:
            // The cast is needed: an int 255 would be ambiguous between the unsigned char and
            // float alpha overloads of setRGBA.
            out.setRGBA(KRColorServer::getYellowToRedColor(t), static_cast<unsigned char>(255));
            return;
        case 1:
            out.setRGBA(KRColorServer::getGreenToRedColor(t), static_cast<unsigned char>(255));
            return;
        case 2:
            out.setRGBA(KRColorServer::getColdToWarmColor(t), static_cast<unsigned char>(255));
            return;
        case 3:
            out.setRGBA(KRColor3f(1.0f - t, 1.0f - t, 1.0f - t), static_cast<unsigned char>(255));
            return;
        case 4:
            out.setRGBA(KRColor3f(t, t, t), static_cast<unsigned char>(255));
            return;
        case 5:
            // The alpha comes from the stops of the gradient here, while the other ramps force
            // 255.
            out = KRColorServer::getMixedColor(KRColorServer::m_mixColors, t);
            return;
        default:
            return;
    }
}

template <typename T>
T logDecades(T decades) {
    // -1 asks for the default span of six decades below max.
    return decades == T(-1) ? T(6) : decades;
}

// Position of v on a logarithmic scale ending at max, before clamping.
template <typename T>
T logPosition(T v, T max, T decades) {
    // Zero and negative values have no logarithm and go to the bottom of the scale; the negated
    // test sends NaN there too.
    if (!(v > T(0))) {
        return T(0);
    }
    // Each factor of ten below max costs 1 / decades. With max 1000 and 6 decades, 10 is two
    // decades down and lands at about 0.667, and 0.001 lands at 0. Values above max give more than
    // 1, so callers that need [0, 1] have to clamp.
    return T(1) - std::log10(max / v) / decades;
}

template <typename T>
void resolveMinMax(T& min, T& max, const KRArray<T>& values) {
    // The pair -1, -1 asks for bounds taken from the values, so it cannot be used as a real range.
    // If just one of them is -1, both are kept as given.
    if (min == T(-1) && max == T(-1)) {
        bool negOrNaN = false;
        bool posInf = false;
        KRArrayServer::computeMinMaxValues(min, max, negOrNaN, posInf, values);
    }
}

template <typename T>
void linearColor(KRColor4ub& out, T v, int type, T min, T max) {
    // Tested before the type is looked at, so a non-finite value turns white even for a type
    // without a ramp.
    if (!std::isfinite(v)) {
        out = kWhite;
        return;
    }
    // Places min at 0 and max at 1: with bounds 10 and 20, 15 gives 0.5. Swapped bounds work as
    // well and run the ramp backwards. Equal bounds have to be dealt with by the caller when the
    // type is a ramp.
    rampColor(out, clampUnit((T(1) / (max - min)) * (v - min)), type);
}

template <typename T>
void logColor(KRColor4ub& out, T v, int type, T max, T decades) {
    if (!std::isfinite(v)) {
        out = kWhite;
        return;
    }
    // Zero and negative values are finite, so they take the bottom colour of the ramp, not white.
    rampColor(out, clampUnit(logPosition(v, max, decades)), type);
}

template <typename T>
void linearArray(KRArray<KRColor4ub>& out, const KRArray<T>& values, int type, T min, T max) {
    // Resolved before the equality test, so computed bounds that turn out equal also take the
    // white path.
    resolveMinMax(min, max, values);
    if (min == max) {
        // Emptied first so that the resize creates each element as white, whatever out held
        // before. The type is not consulted on this path.
        out.clear();
        out.resize(values.size(), kWhite);
        return;
    }
    out.resize(values.size(), kBlack4);
    for (long long i = 0; i < values.size(); ++i) {
        linearColor(out[i], values[i], type, min, max);
    }
}

template <typename T>
void logArray(KRArray<KRColor4ub>& out, const KRArray<T>& values, int type, T min, T max, T decades) {
    // min matters only for the -1, -1 request. The lower end of the scale comes from max and
    // decades, as max / 10^decades.
    resolveMinMax(min, max, values);
    decades = logDecades(decades);
    out.resize(values.size(), kBlack4);
    for (long long i = 0; i < values.size(); ++i) {
        logColor(out[i], values[i], type, max, decades);
    }
}

// Calls colour(e) for each listed index e inside both arrays, when they
// have the same size.
template <typename T, typename Colour>
void forListed(const KRArray<int>& items, KRArray<KRColor4ub>& colors, const KRArray<T>& values, Colour colour) {
    // Checked before the loop because e is tested against colors alone yet indexes both arrays.
    if (colors.size() != values.size()) {
        return;
    }
    for (int e : items) {
        // Out-of-range indices are skipped. A repeated index is coloured again from the same
        // value, which gives the same result.
        if (e >= 0 && e < colors.size()) {
            colour(colors[e], values[e]);
        }
    }
}

template <typename T>
void linearListed(const KRArray<int>& items, KRArray<KRColor4ub>& colors, const KRArray<T>& values, int type, T min,
                  T max) {
    forListed(items, colors, values, [&](KRColor4ub& out, T v) {
        // -1, -1 is not a request for computed bounds here: like other equal bounds it gives
        // white, so pass the bounds used for the whole array. Types without a ramp skip this step
        // and keep their colour for finite values.
        if (min == max && isRampType(type)) {
            // The scale has no width: colour as the whole-array form does.
            out = kWhite;
            return;
        }
        linearColor(out, v, type, min, max);
    });
}

template <typename T>
void logListed(const KRArray<int>& items, KRArray<KRColor4ub>& colors, const KRArray<T>& values, int type, T max,
               T decades) {
    // Resolved once, ahead of the loop. Unlike decades, max has no default in this form and must
    // be the real top of the scale.
    decades = logDecades(decades);
    forListed(items, colors, values, [&](KRColor4ub& out, T v) { logColor(out, v, type, max, decades); });
}

// Colour i and i + 1 of n >= 2 evenly spaced colours and the weight f of
// the second, for t strictly inside (0, 1).
struct GradientPos {
    long long i;
    float f;
};

GradientPos gradientPos(long long n, float t) {
    // Stretches t over the n - 1 gaps between stops. With 5 stops, t = 0.6 gives x of about 2.4:
    // stops 2 and 3, with weight 0.4 on the latter.
    const float x = static_cast<float>(n - 1) * t;
    long long i = static_cast<long long>(x);
    // Keeps i + 1 inside the array whatever the rounding of x.
    if (i > n - 2) {
        i = n - 2;
    }
    // If x rounded up to n - 1, i was lowered to n - 2 and the weight becomes 1, which still gives
    // the last colour.
    return {i, x - static_cast<float>(i)};
}

template <typename C, typename Mix>
C gradient(const KRArray<C>& colors, float t, const C& white, Mix mix) {
    const long long n = colors.size();
    // Has to come before front() and back(), which need an element.
    if (n == 0) {
        return white;
    }
    // The negated test sends a NaN t to the first colour. After this test and the next one,
    // gradientPos gets at least two stops and a t strictly between 0 and 1.
    if (n == 1 || !(t > 0.0f)) {
        return colors.front();
    }
    if (t >= 1.0f) {
        return colors.back();
    }
    const GradientPos pos = gradientPos(n, t);
    return mix(colors[pos.i], colors[pos.i + 1], pos.f);
}

// The weights need not add up to 1, and the sum is not clamped: two 255s weighted 0.75 each make
// 382.5, truncated to 382, whose low 8 bits are 126.
unsigned char mixFloat(unsigned char a, unsigned char b, float wa, float wb) {
    return KRColorChannel::floatToByte(KRColorChannel::byteToFloat(b) * wb + KRColorChannel::byteToFloat(a) * wa);
}

// Weights are out of 255 and each product is truncated on its own, so mixing equal bytes can lose
// one: 100 with 100 at weights 128 and 127 gives 50 + 49 = 99.
unsigned char mixByte(unsigned char a, unsigned char b, unsigned char wa, unsigned char wb) {
    // A sum above 255 keeps its low 8 bits, as the unsigned conversion does.
    return static_cast<unsigned char>(b * wb / 255 + a * wa / 255);
}

// Level l of count levels spread over 0-255, truncated.
int spreadLevel(int l, int count) {
    // count must be at least 2, or this divides by 0. Three levels give 0, 127 and 255.
    return static_cast<int>(static_cast<float>(l) * 255.0f / static_cast<float>(count - 1));
}

}  // namespace

// ---- Colour models ----

void KRColorServer::RGBtoHSL(KRColor3f& hsl, const KRColor3f& rgb) { hsl = rgbToHsl(rgb); }

// The model's components are stored as bytes scaled by 255, hue included. A negative hue keeps its
// low 8 bits: magenta's -1/6 becomes -42, stored as 214, which reads back as about 0.839, close to
// 5/6 of a turn.
void KRColorServer::RGBtoHSL(KRColor3ub& hsl, const KRColor3ub& rgb) { hsl = toByte(rgbToHsl(toFloat(rgb))); }

KRColor3f KRColorServer::RGBtoHSL(const KRColor3f& rgb) { return rgbToHsl(rgb); }

KRColor3ub KRColorServer::RGBtoHSL(const KRColor3ub& rgb) { return toByte(rgbToHsl(toFloat(rgb))); }

void KRColorServer::HSLtoRGB(KRColor3f& rgb, const KRColor3f& hsl) { rgb = hslToRgb(hsl); }

void KRColorServer::HSLtoRGB(KRColor3ub& rgb, const KRColor3ub& hsl) { rgb = toByte(hslToRgb(toFloat(hsl))); }

KRColor3f KRColorServer::HSLtoRGB(const KRColor3f& hsl) { return hslToRgb(hsl); }

KRColor3ub KRColorServer::HSLtoRGB(const KRColor3ub& hsl) { return toByte(hslToRgb(toFloat(hsl))); }

void KRColorServer::RGBtoHSV(KRColor3f& hsv, const KRColor3f& rgb) { hsv = rgbToHsv(rgb); }

void KRColorServer::RGBtoHSV(KRColor3ub& hsv, const KRColor3ub& rgb) { hsv = toByte(rgbToHsv(toFloat(rgb))); }

KRColor3f KRColorServer::RGBtoHSV(const KRColor3f& rgb) { return rgbToHsv(rgb); }

KRColor3ub KRColorServer::RGBtoHSV(const KRColor3ub& rgb) { return toByte(rgbToHsv(toFloat(rgb))); }

void KRColorServer::HSVtoRGB(KRColor3f& rgb, const KRColor3f& hsv) { rgb = hsvToRgb(hsv); }

void KRColorServer::HSVtoRGB(KRColor3ub& rgb, const KRColor3ub& hsv) { rgb = toByte(hsvToRgb(toFloat(hsv))); }

KRColor3f KRColorServer::HSVtoRGB(const KRColor3f& hsv) { return hsvToRgb(hsv); }

KRColor3ub KRColorServer::HSVtoRGB(const KRColor3ub& hsv) { return toByte(hsvToRgb(toFloat(hsv))); }

void KRColorServer::RGBtoHSI(KRColor3f& hsi, const KRColor3f& rgb) { hsi = rgbToHsi(rgb); }

void KRColorServer::RGBtoHSI(KRColor3ub& hsi, const KRColor3ub& rgb) { hsi = toByte(rgbToHsi(toFloat(rgb))); }

KRColor3f KRColorServer::RGBtoHSI(const KRColor3f& rgb) { return rgbToHsi(rgb); }

KRColor3ub KRColorServer::RGBtoHSI(const KRColor3ub& rgb) { return toByte(rgbToHsi(toFloat(rgb))); }

void KRColorServer::HSItoRGB(KRColor3f&, const KRColor3f&) {}

void KRColorServer::HSItoRGB(KRColor3ub& rgb, const KRColor3ub&) { rgb = KRColor3ub(); }

KRColor3f KRColorServer::HSItoRGB(const KRColor3f&) { return KRColor3f(); }

KRColor3ub KRColorServer::HSItoRGB(const KRColor3ub&) { return KRColor3ub(); }

// ---- Mixes and scalings ----

KRColor3f KRColorServer::getMixedColor(const KRColor3f& a, const KRColor3f& b, float wa, float wb) {
    // The result is not clamped, so weights adding up to more than 1 can push a channel past 1.
    return KRColor3f(a.r * wa + b.r * wb, a.g * wa + b.g * wb, a.b * wa + b.b * wb);
}

KRColor3f KRColorServer::getMixedColor(const KRColor3f& a, const KRColor3f& b, float t) {
    // t is the weight of b: 0 gives a and 1 gives b.
    return getMixedColor(a, b, 1.0f - t, t);
}

KRColor3ub KRColorServer::getMixedColor(const KRColor3ub& a, const KRColor3ub& b, float wa, float wb) {
    return KRColor3ub(mixFloat(a.r, b.r, wa, wb), mixFloat(a.g, b.g, wa, wb), mixFloat(a.b, b.b, wa, wb));
}

KRColor4ub KRColorServer::getMixedColor(const KRColor4ub& a, const KRColor4ub& b, float wa, float wb) {
    return KRColor4ub(mixFloat(a.r, b.r, wa, wb), mixFloat(a.g, b.g, wa, wb), mixFloat(a.b, b.b, wa, wb),
                      mixFloat(a.a, b.a, wa, wb));
}

KRColor3ub KRColorServer::getMixedColor(const KRColor3ub& a, const KRColor3ub& b, float t) {
    return getMixedColor(a, b, 1.0f - t, t);
}

KRColor4ub KRColorServer::getMixedColor(const KRColor4ub& a, const KRColor4ub& b, float t) {
    return getMixedColor(a, b, 1.0f - t, t);
}

KRColor3ub KRColorServer::getMixedColor(const KRColor3ub& a, const KRColor3ub& b, unsigned char wa, unsigned char wb) {
    return KRColor3ub(mixByte(a.r, b.r, wa, wb), mixByte(a.g, b.g, wa, wb), mixByte(a.b, b.b, wa, wb));
}

KRColor4ub KRColorServer::getMixedColor(const KRColor4ub& a, const KRColor4ub& b, unsigned char wa, unsigned char wb) {
    return KRColor4ub(mixByte(a.r, b.r, wa, wb), mixByte(a.g, b.g, wa, wb), mixByte(a.b, b.b, wa, wb),
                      mixByte(a.a, b.a, wa, wb));
}

// The type of t selects the scale: an unsigned char is a weight out of 255, a float a weight out
// of 1. The two weights add up to 255, so t = 0 gives exactly a and t = 255 exactly b.
KRColor3ub KRColorServer::getMixedColor(const KRColor3ub& a, const KRColor3ub& b, unsigned char t) {
    return getMixedColor(a, b, static_cast<unsigned char>(255 - t), t);
}

KRColor4ub KRColorServer::getMixedColor(const KRColor4ub& a, const KRColor4ub& b, unsigned char t) {
    return getMixedColor(a, b, static_cast<unsigned char>(255 - t), t);
}

KRColor3f KRColorServer::getMixedColor(const KRArray<KRColor3f>& colors, float t) {
    return gradient(colors, t, KRColor3f(1.0f, 1.0f, 1.0f),
                    [](const KRColor3f& a, const KRColor3f& b, float f) { return getMixedColor(a, b, f); });
}

KRColor3ub KRColorServer::getMixedColor(const KRArray<KRColor3ub>& colors, float t) {
    return gradient(colors, t, KRColor3ub(255, 255, 255),
                    [](const KRColor3ub& a, const KRColor3ub& b, float f) { return getMixedColor(a, b, f); });
}

KRColor4ub KRColorServer::getMixedColor(const KRArray<KRColor4ub>& colors, float t) {
    return gradient(colors, t, kWhite,
                    [](const KRColor4ub& a, const KRColor4ub& b, float f) { return getMixedColor(a, b, 1.0f - f, f); });
}

KRColor3f KRColorServer::getScaledSL(const KRColor3f& c, float sFactor, float lFactor) {
    // The hue is kept while saturation and lightness are scaled without clamping. Red (1, 0, 0)
    // with lFactor 0.5 has its lightness go from 0.5 to 0.25 and comes back as (0.5, 0, 0).
    KRColor3f hsl = rgbToHsl(c);
    hsl.g *= sFactor;
    hsl.b *= lFactor;
    return hslToRgb(hsl);
}

KRColor3ub KRColorServer::getScaledSL(const KRColor3ub& c, float sFactor, float lFactor) {
    return toByte(getScaledSL(toFloat(c), sFactor, lFactor));
}

KRColor3f KRColorServer::getScaledL(const KRColor3f& c, float factor) {
    // Scales the RGB channels directly, without going through HSL. The cap at 1 acts on each
    // channel alone, so the hue can shift: (1, 0.5, 0) doubled gives (1, 1, 0).
    return KRColor3f(std::min(1.0f, c.r * factor), std::min(1.0f, c.g * factor), std::min(1.0f, c.b * factor));
}

KRColor3ub KRColorServer::getScaledL(const KRColor3ub& c, float factor) {
    return toByte(getScaledL(toFloat(c), factor));
}

// ---- Ramps and palettes ----

KRColor3f KRColorServer::getYellowToRedColor(float t) {
    return hslRamp(KRColor3f(kOneSixth, 1.0f, 0.5f), KRColor3f(0.0f, 1.0f, 0.5f), t);
}

KRColor3f KRColorServer::getGreenToRedColor(float t) {
    // The first stop is 0.33, slightly short of a third, so t = 0 gives a green with about 0.02 of
    // red in it.
    return hslRamp(KRColor3f(0.33f, 1.0f, 0.5f), KRColor3f(0.0f, 1.0f, 0.5f), t);
}

KRColor3f KRColorServer::getColdToWarmColor(float t) {
    // Runs from cyan down to hue 0, passing green at t = 1/3 and yellow at t = 2/3.
    return hslRamp(KRColor3f(0.5f, 1.0f, 0.5f), KRColor3f(0.0f, 1.0f, 0.5f), t);
}

KRColor3f KRColorServer::getWhiteToBlackColor(float t) { return KRColor3f(1.0f - t, 1.0f - t, 1.0f - t); }

KRColor3f KRColorServer::getWhiteToRedColor(float t) {
    // Both stops have hue 0, so no other hue appears on the way. At t = 0.5, saturation 0.5 and
    // lightness 0.75 give (0.875, 0.625, 0.625).
    return hslRamp(KRColor3f(0.0f, 0.0f, 1.0f), KRColor3f(0.0f, 1.0f, 0.5f), t);
}

KRColor3f KRColorServer::getColdToWarmColor_Log(float v, float max) {
    // Spans six decades, so v = max / 1000 sits at 0.5. The position is not clamped: v is expected
    // between max / 10^6 and max, or at most 0, which gives the cold end.
    return getColdToWarmColor(logPosition(v, max, 6.0f));
}

KRColor3f KRColorServer::getColdToWarmColor_Log(float v, float max, float decades) {
    // decades is used as given; the -1 default of the array forms does not apply here.
    const float t = logPosition(v, max, decades);
    return getColdToWarmColor(t < 0.0f ? 0.0f : t);
}

KRColor3f KRColorServer::getCyclicColor5(int i) {
    // A non-negative remainder: negative indices never read before the table.
    return s_cyclicColors5[(i % 5 + 5) % 5];
}

// Same non-negative remainder as above: -1 gives entry 11 and 12 gives entry 0.
KRColor3f KRColorServer::getCyclicColor12(int i) { return s_cyclicColors12[(i % 12 + 12) % 12]; }

// Goes through the truncating conversion, so entry 1, (0.75, 0.25, 0), becomes (191, 63, 0).
KRColor3ub KRColorServer::getCyclicColor5_3ub(int i) { return toByte(getCyclicColor5(i)); }

KRColor3ub KRColorServer::getCyclicColor12_3ub(int i) { return toByte(getCyclicColor12(i)); }

// ---- Values to colours ----

void KRColorServer::getColorFromNormalizedValue(KRColor4ub& out, float t, int type) {
    // NaN becomes 0 and takes the start of the ramp, while the array forms paint non-finite values
    // white before they get this far.
    rampColor(out, clampUnit(t), type);
}

void KRColorServer::colorFromNormalizedValue(KRColor4ub& out, float t, int type) {
    getColorFromNormalizedValue(out, t, type);
}

void KRColorServer::getColorFromValue(KRColor4ub& out, float v, int type, float min, float max) {
    // Comes before the equal-bounds test so that an unknown type never paints out white.
    if (!isRampType(type)) {
        return;
    }
    if (min == max) {
        // The scale has no width: colour as the whole-array form does.
        out = kWhite;
        return;
    }
    // A non-finite v is not singled out here: clamping turns NaN into the start of the ramp.
    getColorFromNormalizedValue(out, (v - min) / (max - min), type);
}

void KRColorServer::genColorsFromValues(KRArray<KRColor4ub>& out, const KRArray<float>& values, int type, float min,
                                        float max) {
    linearArray(out, values, type, min, max);
}

void KRColorServer::genColorsFromValues(KRArray<KRColor4ub>& out, const KRArray<double>& values, int type, double min,
                                        double max) {
    // The position is computed in double and narrowed to float only once clamped, so close bounds
    // with large magnitudes keep their precision.
    linearArray(out, values, type, min, max);
}

void KRColorServer::genColorsFromValues_LogScale(KRArray<KRColor4ub>& out, const KRArray<float>& values, int type,
                                                 float min, float max, float decades) {
    logArray(out, values, type, min, max, decades);
}

void KRColorServer::genColorsFromValues_LogScale(KRArray<KRColor4ub>& out, const KRArray<double>& values, int type,
                                                 double min, double max, double decades) {
    logArray(out, values, type, min, max, decades);
}

void KRColorServer::partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                  const KRArray<float>& values, int type, float min, float max) {
    linearListed(items, colors, values, type, min, max);
}

void KRColorServer::partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                  const KRArray<double>& values, int type, double min, double max) {
    linearListed(items, colors, values, type, min, max);
}

void KRColorServer::partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                  const KRArray<int>& values, int type, int min, int max) {
    // Double arithmetic: the 0.2 shift must survive large bounds.
    const double shift = 0.2 - min;
    // Positions are (v - min + 0.2) / (max - min + 0.2). With bounds 0 and 4, 0 lands at about
    // 0.048 and 4 at 1. The added 0.2 also keeps the divisor from being 0 when the bounds are
    // equal, so this form has no white case.
    const double scale = 1.0 / (static_cast<float>(max) + shift);
    forListed(items, colors, values, [&](KRColor4ub& out, int v) {
        rampColor(out, clampUnit((static_cast<float>(v) + shift) * scale), type);
    });
}

void KRColorServer::partialUpdateColorsFromValues_LogScale(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                           const KRArray<float>& values, int type, float, float max,
                                                           float decades) {
    // The unnamed parameter is the minimum: max and decades alone define a logarithmic scale.
    logListed(items, colors, values, type, max, decades);
}

void KRColorServer::partialUpdateColorsFromValues_LogScale(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                           const KRArray<double>& values, int type, double, double max,
                                                           double decades) {
    logListed(items, colors, values, type, max, decades);
}

// ---- Others ----

void KRColorServer::genCyclicColors(KRArray<KRColor3ub>& out, int n) {
    // The loops below use out.size() as the number of colours made so far, so the array must start
    // empty. For n below 1 it is also the whole result.
    out.clear();
    // The general path would give (122, 122, 0) for a single colour; plain red is returned
    // instead.
    if (n == 1) {
        out.push_back(KRColor3ub(255, 0, 0));
        return;
    }
    if (n < 1) {
        return;
    }
    // The cube root of n, rounded to the nearest integer: 27 gives 3 levels. Rounding also absorbs
    // the slight inexactness of pow.
    const int base = static_cast<int>(static_cast<float>(std::pow(static_cast<double>(n), 1.0 / 3.0)) + 0.5);
    for (int i = 0; i < base; ++i) {
        // spreadLevel cannot take a count of 1, so a fixed 122 is used. base is 1 for n = 2 and 3,
        // which differ in blue alone: n = 3 gives blue 0, 127 and 255.
        const int red = base == 1 ? 122 : spreadLevel(i, base);
        for (int j = 0; j < base; ++j) {
            const int green = base == 1 ? 122 : spreadLevel(j, base);
            // Fewer levels remain after the first red ones: they get more
            // colours each.
            const int divisor = (base - 1 - i) * (base - 1 - j) + 1;
            // Rounded to the nearest integer; it is 0 once out holds n colours, so later passes
            // add nothing.
            const int k = static_cast<int>(static_cast<float>(n - out.size()) / static_cast<float>(divisor) + 0.5);
            for (int m = 0; m < k; ++m) {
                // A single blue level is set to 0, again to keep spreadLevel from dividing by 0.
                const int blue = k == 1 ? 0 : spreadLevel(m, k);
                out.push_back(KRColor3ub(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                         static_cast<unsigned char>(blue)));
            }
        }
    }
}

void KRColorServer::genCyclicColors(KRArray<KRColor4ub>& out, int n) {
    // The three-byte form does the generation, so both forms give the same colours in the same
    // order; the copy adds an opaque alpha.
    KRArray<KRColor3ub> rgb;
    genCyclicColors(rgb, n);
    out.clear();
    out.reserve(rgb.size());
    for (const KRColor3ub& c : rgb) {
        out.push_back(KRColor4ub(c.r, c.g, c.b, 255));
    }
}

void KRColorServer::convertColors(KRArray<KRColor3ub>& out, const KRArray<KRColor3f>& in) {
    // Sized before the loop because the elements are then assigned by index; an empty input leaves
    // out empty.
    out.resize(in.size(), KRColor3ub());
    for (long long i = 0; i < in.size(); ++i) {
        out[i] = toByte(in[i]);
    }
}
