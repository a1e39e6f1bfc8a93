#include "KRDensityColorServer.h"

#include "KRColor3ub.h"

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
