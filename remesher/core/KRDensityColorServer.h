#pragma once

class KRColor3ub;

// The colours that encode a density coefficient of the remeshing: white for
// 1, red up to the maximum coefficient (denser quads), cyan down to the
// minimum (coarser quads), every shade in between.
class KRDensityColorServer {
public:
    KRDensityColorServer() = delete;

    // Coefficient 1 gives white; above it the green and blue bytes fade
    // from 255 at 1 to 0 at maxDensity, below it the red byte fades from
    // 255 at 1 to 0 at minDensity (truncated; pure colours at and beyond
    // the ends).
    static void getColorFromDensityCoef(KRColor3ub& color, float density, float minDensity, float maxDensity);
    // Fading green and blue pull towards maxDensity, fading red towards
    // minDensity: white gives 1, red maxDensity, cyan minDensity, black
    // their product.
    static void getDensityCoefFromColor(float& density, const KRColor3ub& color, float minDensity, float maxDensity);
};

// The same conversions on three bytes r, g, b.
void TS_colorToDensity(float& density, const unsigned char* rgb, float minDensity, float maxDensity);
void TS_densityToColor(unsigned char* rgb, float density, float minDensity, float maxDensity);
