/*
 * Maps the three-channel and four-channel colour calls onto one stored RGBA value. Both colour
 * setters end in setValue and so share its comparison and notification, while the three-channel
 * getters leave the alpha out.
 */
#include "framework/params/KRColor4Param.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRColor4Param, KRColorParamBase);

namespace {

KRColor3ub rgbOf(const KRColor4ub& color) {
    KRColor3ub rgb;
    rgb.setRGB(color);
    return rgb;
}

}  // namespace

KRColor4Param::KRColor4Param() = default;

KRColor4Param::KRColor4Param(const KRStringC& id) : KRParam(id) {}

// KRParam is a virtual base, so this class must pass it the id itself.
KRColor4Param::KRColor4Param(const KRStringC& id, const KRColor4ub& color) : KRParam(id), KRValueParam(color, color) {}

KRColor4Param::~KRColor4Param() = default;

void KRColor4Param::setColor3ub(const KRColor3ub& color) {
    KRColor4ub rgba;
    // The alpha is carried over: setting (1, 2, 3) on (9, 9, 9, 128) gives (1, 2, 3, 128).
    rgba.setRGBA(color, getValue().a);
    setValue(rgba, nullptr);
}

KRColor3ub KRColor4Param::getColor3ub() const { return rgbOf(getValue()); }

void KRColor4Param::setColor4ub(const KRColor4ub& color) { setValue(color, nullptr); }

KRColor3ub KRColor4Param::getDefaultColor3ub() const { return rgbOf(getDefaultValue()); }

bool KRColor4Param::readPayload(KRBinaryFile& file, KRColor4ub& color) { return file.readColor4ub(color); }

void KRColor4Param::writePayload(KRBinaryFile& file, const KRColor4ub& color) { file.writeColor4ub(color); }
