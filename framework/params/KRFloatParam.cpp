/*
 * Implements the float parameter on top of the ranged-parameter template. The constructors seed
 * the value and the range, and the getters hand the value out as a float or as text. Copying from
 * another parameter goes through setValue, so the range and the change event apply there too. The
 * unit and type codes only label the value and never convert it.
 */
#include "framework/params/KRFloatParam.h"

#include "framework/core/KRBinaryFile.h"

#include <limits>

KR_TYPED_DEFINE(KRFloatParam, KRParamWithTextRsc);

namespace {

// The lower bound is this value negated, because numeric_limits<float>::min() is the smallest
// positive normal number, not the most negative one.
constexpr float kHighest = std::numeric_limits<float>::max();

// The value type each displayed unit from 1 to 10 implies.
char valueTypeOfUnit(char unit) {
    switch (unit) {
        case KRFloatParam::kUnitMetres:
            return KRFloatParam::kTypeLength;
        case KRFloatParam::kUnitSquareMetres:
            return KRFloatParam::kTypeArea;
        case KRFloatParam::kUnitCubicMetres:
            return KRFloatParam::kTypeVolume;
        case KRFloatParam::kUnitRatio:
        case KRFloatParam::kUnitPercent:
            return KRFloatParam::kTypeRatio;
        case KRFloatParam::kUnitRadians:
        case KRFloatParam::kUnitDegrees:
            return KRFloatParam::kTypeAngle;
        case KRFloatParam::kUnitSeconds:
        case KRFloatParam::kUnitMinutes:
        case KRFloatParam::kUnitOtherTime:
            return KRFloatParam::kTypeTime;
        default:
            return -1;
    }
}

}  // namespace

KRFloatParam::KRFloatParam() : KRFloatParam(KRStringC(), 0.0f) {}

KRFloatParam::KRFloatParam(const KRStringC& id) : KRFloatParam(id, 0.0f) {}

KRFloatParam::KRFloatParam(const KRStringC& id, float value) : KRParam(id), KRRangedParam(value, -kHighest, kHighest) {}

// The bases named before KRRangedParam are virtual, so the most derived class initializes them and
// whatever KRRangedParam's own constructor asks for them is ignored. KRParam() receives nothing
// from other, which is why the copy starts without its id.
KRFloatParam::KRFloatParam(const KRFloatParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      KRRangedParam(other),
      m_rangeFlags(other.m_rangeFlags),
      m_valueType(other.m_valueType),
      m_displayedUnit(other.m_displayedUnit) {}

KRFloatParam::~KRFloatParam() = default;

bool KRFloatParam::copyValue(const KRParam* from, KRTyped* source) {
    float value = 0.0f;
    if (from == nullptr || !from->getValueAsFloat(value)) {
        return false;
    }
    setValue(value, source);
    // True means a float was obtained, not that it was kept: copying 7 into a range of 0 to 5
    // without range flags stores 5 and still returns true.
    return true;
}

bool KRFloatParam::getValueAsFloat(float& out) const {
    out = getValue();
    return true;
}

bool KRFloatParam::getValueAsStringC(KRStringC& out) const {
    // Six decimals lose small values: 0.0000001 becomes 0.000000, so the text may not convert back
    // to the same float.
    out = KRStringC::doubleStr(getValue());
    return true;
}

bool KRFloatParam::readPayload(KRBinaryFile& file, float& value) { return file.readFloat(value); }

void KRFloatParam::writePayload(KRBinaryFile& file, float value) { file.writeFloat(value); }

// The unit is stored in every case. Unit 9 (minutes) with the flag set also makes the value type 6
// (time); without the flag the earlier type stays, even if it no longer fits the unit.
void KRFloatParam::setDisplayedUnit(char unit, bool alsoSetValueType) {
    m_displayedUnit = unit;
    const char derived = valueTypeOfUnit(unit);
    if (alsoSetValueType && derived >= 0) {
        m_valueType = derived;
    }
}

void KRFloatParam::fireValueChangedEvent(KRFloatValueChangedEvent& event) const { fireValueChangedToListeners(event); }
