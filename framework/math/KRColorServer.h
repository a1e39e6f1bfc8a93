#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"

// Static colour services: RGB to and from the HSL, HSV and HSI models,
// weighted mixes and gradients, saturation and lightness scalings, fixed
// ramps and cyclic palettes, the colouring of value arrays (a value per mesh
// element made displayable, linearly or on a logarithmic scale), and a
// generator of n distinct colours.
//
// Arithmetic is single precision (the double forms compute only the position
// t in double). Bytes are read as x / 255 and written by the float-to-byte
// rule of KRColorChannel (truncation of x * 255 to its low 8 bits, no
// clamping), so byte results of out-of-range floats wrap.
//
// Converted colours travel in KRColor3f / KRColor3ub: hue, saturation, then
// lightness (HSL), value (HSV) or intensity (HSI), all in 0-1 scale. Hues
// are not wrapped: RGB to HSL/HSV/HSI gives a hue in [-1/6, 5/6], negative
// for reds with more blue than green (a byte form then stores the low 8 bits
// of a negative integer).
//
// Ramp types (the int `type` of the value-to-colour functions), t in [0, 1]:
//   0 yellow to red, 1 green to red, 2 cold to warm (cyan to red), all three
//     interpolated in HSL;
//   3 white to black (grey 1 - t); 4 black to white (grey t);
//   5 the gradient of m_mixColors at t, alpha from the table (white while the
//     table is empty);
//   other types: no colour, the output is left unchanged.
// Types 0 to 4 give alpha 255.
//
// In-place forms (output first) accept the same object as input and output.
class KRColorServer {
public:
    // The colour table of ramp type 5, empty until a caller assigns it (the
    // mesh maps copy a map's table in before colouring). Read without a lock:
    // fill it before any colouring runs.
    static KRArray<KRColor4ub> m_mixColors;

    // ---- Colour models ----
    static void RGBtoHSL(KRColor3f& hsl, const KRColor3f& rgb);
    static void RGBtoHSL(KRColor3ub& hsl, const KRColor3ub& rgb);
    static KRColor3f RGBtoHSL(const KRColor3f& rgb);
    static KRColor3ub RGBtoHSL(const KRColor3ub& rgb);
    static void HSLtoRGB(KRColor3f& rgb, const KRColor3f& hsl);
    static void HSLtoRGB(KRColor3ub& rgb, const KRColor3ub& hsl);
    static KRColor3f HSLtoRGB(const KRColor3f& hsl);
    static KRColor3ub HSLtoRGB(const KRColor3ub& hsl);

    static void RGBtoHSV(KRColor3f& hsv, const KRColor3f& rgb);
    static void RGBtoHSV(KRColor3ub& hsv, const KRColor3ub& rgb);
    static KRColor3f RGBtoHSV(const KRColor3f& rgb);
    static KRColor3ub RGBtoHSV(const KRColor3ub& rgb);
    static void HSVtoRGB(KRColor3f& rgb, const KRColor3f& hsv);
    static void HSVtoRGB(KRColor3ub& rgb, const KRColor3ub& hsv);
    static KRColor3f HSVtoRGB(const KRColor3f& hsv);
    static KRColor3ub HSVtoRGB(const KRColor3ub& hsv);

    static void RGBtoHSI(KRColor3f& hsi, const KRColor3f& rgb);
    static void RGBtoHSI(KRColor3ub& hsi, const KRColor3ub& rgb);
    static KRColor3f RGBtoHSI(const KRColor3f& rgb);
    static KRColor3ub RGBtoHSI(const KRColor3ub& rgb);
    // There is no HSI to RGB conversion: the in-place float form leaves its
    // output unchanged, the other three forms give black.
    static void HSItoRGB(KRColor3f& rgb, const KRColor3f& hsi);
    static void HSItoRGB(KRColor3ub& rgb, const KRColor3ub& hsi);
    static KRColor3f HSItoRGB(const KRColor3f& hsi);
    static KRColor3ub HSItoRGB(const KRColor3ub& hsi);

    // ---- Mixes and scalings ----
    // a * wa + b * wb per channel.
    static KRColor3f getMixedColor(const KRColor3f& a, const KRColor3f& b, float wa, float wb);
    // a * (1 - t) + b * t.
    static KRColor3f getMixedColor(const KRColor3f& a, const KRColor3f& b, float t);
    // Per channel: byte of (b/255 * wb + a/255 * wa); the 4ub form mixes
    // alpha too.
    static KRColor3ub getMixedColor(const KRColor3ub& a, const KRColor3ub& b, float wa, float wb);
    static KRColor4ub getMixedColor(const KRColor4ub& a, const KRColor4ub& b, float wa, float wb);
    // Per channel: byte of (b/255 * t + a/255 * (1 - t)).
    static KRColor3ub getMixedColor(const KRColor3ub& a, const KRColor3ub& b, float t);
    static KRColor4ub getMixedColor(const KRColor4ub& a, const KRColor4ub& b, float t);
    // Integer arithmetic per channel: b * wb / 255 + a * wa / 255, each
    // quotient truncated; a sum above 255 keeps its low 8 bits.
    static KRColor3ub getMixedColor(const KRColor3ub& a, const KRColor3ub& b, unsigned char wa, unsigned char wb);
    static KRColor4ub getMixedColor(const KRColor4ub& a, const KRColor4ub& b, unsigned char wa, unsigned char wb);
    // Integer arithmetic: b * t / 255 + a * (255 - t) / 255.
    static KRColor3ub getMixedColor(const KRColor3ub& a, const KRColor3ub& b, unsigned char t);
    static KRColor4ub getMixedColor(const KRColor4ub& a, const KRColor4ub& b, unsigned char t);
    // The colour at t along the array read as an evenly spaced gradient: no
    // colours give white (alpha 255), one colour gives it; t at least 1 the
    // last, t at most 0 (or NaN) the first.
    static KRColor3f getMixedColor(const KRArray<KRColor3f>& colors, float t);
    static KRColor3ub getMixedColor(const KRArray<KRColor3ub>& colors, float t);
    static KRColor4ub getMixedColor(const KRArray<KRColor4ub>& colors, float t);

    // The colour with its HSL saturation times sFactor and its lightness
    // times lFactor (no clamping).
    static KRColor3f getScaledSL(const KRColor3f& c, float sFactor, float lFactor);
    static KRColor3ub getScaledSL(const KRColor3ub& c, float sFactor, float lFactor);
    // Each channel times factor, capped at 1.
    static KRColor3f getScaledL(const KRColor3f& c, float factor);
    static KRColor3ub getScaledL(const KRColor3ub& c, float factor);

    // ---- Ramps and palettes ----
    static KRColor3f getYellowToRedColor(float t);
    static KRColor3f getGreenToRedColor(float t);
    static KRColor3f getColdToWarmColor(float t);
    static KRColor3f getWhiteToBlackColor(float t);
    static KRColor3f getWhiteToRedColor(float t);
    // Cold to warm at t = 1 - log10(max / v) / 6; t = 0 for v not above 0
    // (NaN included); no other clamping.
    static KRColor3f getColdToWarmColor_Log(float v, float max);
    // Cold to warm at t = 1 - log10(max / v) / decades; t = 0 for v not above
    // 0 and for t below 0; t above 1 is not clamped.
    static KRColor3f getColdToWarmColor_Log(float v, float max, float decades);
    // Five colours from red to green, and the six primary and secondary
    // colours each followed by its half-intensity form. Any index works: it
    // is taken modulo the palette size, negative indices counting back from
    // the end (-1 is the last colour).
    static KRColor3f getCyclicColor5(int i);
    static KRColor3f getCyclicColor12(int i);
    static KRColor3ub getCyclicColor5_3ub(int i);
    static KRColor3ub getCyclicColor12_3ub(int i);

    // ---- Values to colours ----
    // t clamped to [0, 1] (NaN counts as 0), then the ramp of the type.
    static void getColorFromNormalizedValue(KRColor4ub& out, float t, int type);
    static void colorFromNormalizedValue(KRColor4ub& out, float t, int type);
    // t = (v - min) / (max - min), then as above. Equal min and max give
    // white (types 0 to 5), as the whole-array form does.
    static void getColorFromValue(KRColor4ub& out, float v, int type, float min, float max);

    // Whole arrays, linear. min = max = -1 asks for the finite minimum and
    // maximum of the values. Equal min and max: out becomes one white per
    // value. Otherwise out is resized to the values' size (new entries opaque
    // black, existing ones kept) and entry i coloured from value i;
    // non-finite values give white.
    static void genColorsFromValues(KRArray<KRColor4ub>& out, const KRArray<float>& values, int type, float min,
                                    float max);
    static void genColorsFromValues(KRArray<KRColor4ub>& out, const KRArray<double>& values, int type, double min,
                                    double max);
    // Whole arrays, logarithmic: t = 1 - log10(max / v) / decades (decades -1
    // means 6), v not above 0 gives t = 0; min = max = -1 asks for the finite
    // maximum; min is not used otherwise. Resized as the linear form, without
    // the white fill for equal bounds; non-finite values give white.
    static void genColorsFromValues_LogScale(KRArray<KRColor4ub>& out, const KRArray<float>& values, int type,
                                             float min, float max, float decades);
    static void genColorsFromValues_LogScale(KRArray<KRColor4ub>& out, const KRArray<double>& values, int type,
                                             double min, double max, double decades);

    // Listed items only: colour e is recomputed from value e, for each listed
    // e, as in the whole-array forms (equal min and max give white). Nothing
    // happens when colors and values differ in size; listed indices outside
    // the arrays are skipped.
    static void partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                              const KRArray<float>& values, int type, float min, float max);
    static void partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                              const KRArray<double>& values, int type, double min, double max);
    // The int form has no finiteness test and shifts the scale by 0.2:
    // t = (v - min + 0.2) / (max - min + 0.2), so min maps to a small
    // positive t and max to 1.
    static void partialUpdateColorsFromValues(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                              const KRArray<int>& values, int type, int min, int max);
    static void partialUpdateColorsFromValues_LogScale(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                       const KRArray<float>& values, int type, float min, float max,
                                                       float decades);
    static void partialUpdateColorsFromValues_LogScale(const KRArray<int>& items, KRArray<KRColor4ub>& colors,
                                                       const KRArray<double>& values, int type, double min, double max,
                                                       double decades);

    // ---- Others ----
    // Replaces out by about n distinct colours spread over a cube of red and
    // green levels (denser on the first red levels), blue varying fastest;
    // n = 1 gives red, n below 1 nothing.
    static void genCyclicColors(KRArray<KRColor3ub>& out, int n);
    static void genCyclicColors(KRArray<KRColor4ub>& out, int n);
    // out gets in's size (new entries black) and every colour of in
    // converted to bytes.
    static void convertColors(KRArray<KRColor3ub>& out, const KRArray<KRColor3f>& in);

private:
    static const KRColor3f s_cyclicColors5[5];
    static const KRColor3f s_cyclicColors12[12];
};
