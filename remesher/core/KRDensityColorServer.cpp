#include "remesher/core/KRDensityColorServer.h"

#include "framework/math/KRColor3ub.h"

namespace {

// 255 at t <= 0, 0 at t >= 1, truncated in between.
unsigned char fadedByte(float t) {
    if (!(t > 0.0f)) {
        return 255;
    }
    if (t >= 1.0f) {
        return 0;
    }
    return static_cast<unsigned char>(255 - static_cast<int>(t * 255.0f));
}

}  // namespace

void KRDensityColorServer::getColorFromDensityCoef(KRColor3ub& color, float density, float minDensity,
                                                   float maxDensity) {
    if (density > 1.0f) {
        const unsigned char greenBlue = fadedByte((density - 1.0f) / (maxDensity - 1.0f));
        color.set(255, greenBlue, greenBlue);
    } else if (density < 1.0f) {
        color.set(fadedByte((1.0f / density - 1.0f) / (1.0f / minDensity - 1.0f)), 255, 255);
    } else {
        color.set(255, 255, 255);
    }
}

void KRDensityColorServer::getDensityCoefFromColor(float& density, const KRColor3ub& color, float minDensity,
                                                   float maxDensity) {
    const float towardsMax = (1.0f - (color.g + color.b) / 510.0f) * (maxDensity - 1.0f) + 1.0f;
    const float towardsMin = (1.0f - color.r / 255.0f) * (1.0f / minDensity - 1.0f) + 1.0f;
    density = towardsMax / towardsMin;
}

void TS_colorToDensity(float& density, const unsigned char* rgb, float minDensity, float maxDensity) {
    KRDensityColorServer::getDensityCoefFromColor(density, KRColor3ub(rgb[0], rgb[1], rgb[2]), minDensity, maxDensity);
}

void TS_densityToColor(unsigned char* rgb, float density, float minDensity, float maxDensity) {
    KRColor3ub color;
    KRDensityColorServer::getColorFromDensityCoef(color, density, minDensity, maxDensity);
    rgb[0] = color.r;
    rgb[1] = color.g;
    rgb[2] = color.b;
}
