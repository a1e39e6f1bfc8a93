/*
 * Stores three channels and serves four-channel callers by adding an opaque alpha on the way out
 * and dropping it on the way in. Both colour setters meet in setValue.
 */
#include "framework/params/KRColorParam.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRColorParam, KRColorParamBase);

namespace {

KRColor4ub opaque(const KRColor3ub& color) {
    KRColor4ub rgba;
    rgba.setRGBA(color, 255);
    return rgba;
}

}  // namespace

KRColorParam::KRColorParam() = default;

KRColorParam::KRColorParam(const KRStringC& id) : KRParam(id) {}

KRColorParam::KRColorParam(const KRStringC& id, const KRColor3ub& color) : KRParam(id), KRValueParam(color, color) {}

KRColorParam::~KRColorParam() = default;

void KRColorParam::setColor3ub(const KRColor3ub& color) { setValue(color, nullptr); }

void KRColorParam::setColor4ub(const KRColor4ub& color) {
    KRColor3ub rgb;
    rgb.setRGB(color);
    // Only r, g and b reach the comparison, so giving (1, 2, 3, 0) to a parameter holding (1, 2,
    // 3) counts as no change.
    setValue(rgb, nullptr);
}

KRColor4ub KRColorParam::getColor4ub() const { return opaque(getValue()); }

KRColor4ub KRColorParam::getDefaultColor4ub() const { return opaque(getDefaultValue()); }

// Reads three bytes, so a record written by KRColor4Param, which has four, cannot be read in its
// place.
bool KRColorParam::readPayload(KRBinaryFile& file, KRColor3ub& color) { return file.readColor3ub(color); }

void KRColorParam::writePayload(KRBinaryFile& file, const KRColor3ub& color) { file.writeColor3ub(color); }
