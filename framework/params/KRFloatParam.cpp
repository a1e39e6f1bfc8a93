#include "KRFloatParam.h"

#include "KRBinaryFile.h"

KR_TYPED_DEFINE(KRFloatParam, KRParamWithTextRsc);

namespace {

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

KRFloatParam::KRFloatParam() = default;

KRFloatParam::KRFloatParam(const KRStringC& id) : KRParam(id) {}

KRFloatParam::KRFloatParam(const KRStringC& id, float value) : KRParam(id), m_value(value) {}

KRFloatParam::KRFloatParam(const KRFloatParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      m_value(other.m_value),
      m_defaultValue(other.m_defaultValue),
      m_min(other.m_min),
      m_max(other.m_max),
      m_rangeFlags(other.m_rangeFlags),
      m_valueType(other.m_valueType),
      m_displayedUnit(other.m_displayedUnit) {}

KRFloatParam::~KRFloatParam() = default;

bool KRFloatParam::isAtDefaultValue() const {
    return m_value == m_defaultValue;
}

void KRFloatParam::setWithDefaultValue() {
    setValue(m_defaultValue, nullptr);
}

bool KRFloatParam::copyValue(const KRParam* from, KRTyped* source) {
    float value = 0.0f;
    if (from == nullptr || !from->getValueAsFloat(value)) {
        return false;
    }
    setValue(value, source);
    return true;
}

bool KRFloatParam::getValueAsFloat(float& out) const {
    out = m_value;
    return true;
}

bool KRFloatParam::getValueAsStringC(KRStringC& out) const {
    out = KRStringC::doubleStr(m_value);
    return true;
}

int KRFloatParam::getMemoryUsed() const {
    return static_cast<int>(sizeof(KRFloatParam));
}

bool KRFloatParam::onLoadValue(KRBinaryFile& file) {
    float value = 0.0f;
    if (!file.readFloat(value)) {
        return false;
    }
    setValue(value, nullptr);
    return true;
}

void KRFloatParam::onSaveValue(KRBinaryFile& file) const {
    file.writeFloat(m_value);
}

void KRFloatParam::setValue(float value, KRTyped* source) {
    // Ordered comparisons: a NaN value or bound never clamps.
    if (m_min > value && (m_rangeFlags & kNoMinClamp) == 0) {
        value = m_min;
    }
    if (value > m_max && (m_rangeFlags & kNoMaxClamp) == 0) {
        value = m_max;
    }
    if (value == m_value) {
        return;
    }
    KRFloatValueChangedEvent event(this);
    event.setSource(source);
    event.setOldValue(m_value);
    m_value = value;
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRFloatParam::setMinMaxValue(float min, float max) {
    if (min == m_min && max == m_max) {
        return;
    }
    m_min = min;
    m_max = max;
    KRFloatMinMaxChangedEvent event(this);
    onMinMaxValueChanged(event);
    fireMinMaxValueChangedEvent(event);
}

void KRFloatParam::initValues(float defaultValue, float min, float max, bool alsoSetValue) {
    setMinMaxValue(min, max);
    setDefaultValue(defaultValue, alsoSetValue);
}

void KRFloatParam::setDefaultValue(float value, bool alsoSetValue) {
    m_defaultValue = value;
    if (alsoSetValue) {
        m_value = value;
    }
}

void KRFloatParam::setDisplayedUnit(char unit, bool alsoSetValueType) {
    m_displayedUnit = unit;
    const char derived = valueTypeOfUnit(unit);
    if (alsoSetValueType && derived >= 0) {
        m_valueType = derived;
    }
}

void KRFloatParam::fireValueChangedEvent(KRFloatValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}
