#include "framework3d/mesh/KRDistoColors.h"

#include "framework/math/KRColor3f.h"
#include "framework/math/KRColorServer.h"

namespace {

constexpr KRColor3f fromBytes(float r, float g, float b) { return KRColor3f(r / 255.0f, g / 255.0f, b / 255.0f); }

const KRColor3f kLow = fromBytes(120, 120, 230);
const KRColor3f kReference = fromBytes(128, 128, 128);
const KRColor3f kHigh = fromBytes(200, 60, 60);
const KRColor3f kExtreme = fromBytes(240, 6, 6);

KRColor3f rampColor(float d) {
    if (d < 0.5f) {
        return kLow;
    }
    if (d <= 1.0f) {
        return KRColorServer::getMixedColor(kLow, kReference, (d - 0.5f) * 2.0f);
    }
    if (d <= 2.0f) {
        return KRColorServer::getMixedColor(kReference, kHigh, d - 1.0f);
    }
    if (d <= 10.0f) {
        // The last segment starts where d - 1 would reach it from 1, so just
        // above twice the reference it is already a ninth of the way on.
        return KRColorServer::getMixedColor(kHigh, kExtreme, (d - 1.0f) / 9.0f);
    }
    return kExtreme;
}

}  // namespace

void calcDistoColors(KRArray<KRColor4ub>& colors, const KRArray<float>& values, float reference) {
    colors.resize(values.size());
    for (long long i = 0; i < values.size(); ++i) {
        KRColor4ub& color = colors[i];
        color.a = 255;
        color.setRGB(rampColor(values[i] / reference));
    }
}
