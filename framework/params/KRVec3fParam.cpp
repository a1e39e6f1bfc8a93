/*
 * Supplies what a 3D float vector needs on top of the shared ranged-parameter code: construction
 * with the full finite range, conversions, the three-float payload, clamping and event delivery.
 * The inherited templates drive it, calling the payload methods on load and save, and
 * clampIntoRange and the fire methods on a change.
 */
#include "framework/params/KRVec3fParam.h"

#include "framework/core/KRBinaryFile.h"

#include <limits>

KR_TYPED_DEFINE(KRVec3fParam, KRParamWithTextRsc);

namespace {

// The lower bound is the negated maximum, since numeric_limits<float>::min() is the smallest
// positive normal float.
constexpr float kHighest = std::numeric_limits<float>::max();
constexpr KRVec3f kLowestBounds(-kHighest, -kHighest, -kHighest);
constexpr KRVec3f kHighestBounds(kHighest, kHighest, kHighest);

}  // namespace

KRVec3fParam::KRVec3fParam() : KRVec3fParam(KRStringC(), KRVec3f()) {}

KRVec3fParam::KRVec3fParam(const KRStringC& id) : KRVec3fParam(id, KRVec3f()) {}

KRVec3fParam::KRVec3fParam(const KRStringC& id, KRVec3f value)
    : KRParam(id), KRRangedParam(value, kLowestBounds, kHighestBounds) {}

// The most derived class builds the virtual bases, so the label must be passed here; an
// initialiser in KRRangedParam's copy would be ignored.
KRVec3fParam::KRVec3fParam(const KRVec3fParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      KRRangedParam(other) {}

KRVec3fParam::~KRVec3fParam() = default;

bool KRVec3fParam::copyValue(const KRParam* from, KRTyped* source) {
    const KRVec3fParam* vector = dynamic_cast<const KRVec3fParam*>(from);
    if (vector == nullptr) {
        return false;
    }
    // The vector is clamped into this parameter's own range and may end up different from the one
    // copied.
    setValue(vector->getValue(), source);
    return true;
}

bool KRVec3fParam::getValueAsFloat(float& out) const {
    out = getValue().x;
    return true;
}

bool KRVec3fParam::getValueAsVec3f(KRVec3f& out) const {
    out = getValue();
    return true;
}

bool KRVec3fParam::setValueAsVec3f(const KRVec3f& value) {
    setValue(value, nullptr);
    return true;
}

bool KRVec3fParam::readPayload(KRBinaryFile& file, KRVec3f& value) {
    // Stops at the first failed read, possibly with value half filled; onLoadValue therefore reads
    // into a scratch vector.
    return file.readFloat(value.x) && file.readFloat(value.y) && file.readFloat(value.z);
}

void KRVec3fParam::writePayload(KRBinaryFile& file, const KRVec3f& value) {
    file.writeFloat(value.x);
    file.writeFloat(value.y);
    file.writeFloat(value.z);
}

// With bounds (0, 0, 0) and (1, 1, 1), (2, 0.5, -1) becomes (1, 0.5, 0).
KRVec3f KRVec3fParam::clampIntoRange(const KRVec3f& value) const {
    const KRVec3f& min = getMinValue();
    const KRVec3f& max = getMaxValue();
    return KRVec3f(clampComponent(value.x, min.x, max.x), clampComponent(value.y, min.y, max.y),
                   clampComponent(value.z, min.z, max.z));
}

void KRVec3fParam::fireValueChangedEvent(KRVec3fValueChangedEvent& event) const { fireValueChangedToListeners(event); }

// The KRParam:: prefix is needed: without it the method would call itself without end.
void KRVec3fParam::fireMinMaxValueChangedEvent(KREvent& event) const { KRParam::fireMinMaxValueChangedEvent(event); }
