#include "KRVec3fParam.h"

#include "KRBinaryFile.h"

KR_TYPED_DEFINE(KRVec3fParam, KRParamWithTextRsc);

namespace {

// Ordered comparisons, lower bound first: a NaN on either side never clamps,
// and a reversed range ends at max.
float clampComponent(float value, float min, float max) {
    if (min > value) {
        value = min;
    }
    if (value > max) {
        value = max;
    }
    return value;
}

}  // namespace

KRVec3fParam::KRVec3fParam() = default;

KRVec3fParam::KRVec3fParam(const KRStringC& id) : KRParam(id) {}

KRVec3fParam::KRVec3fParam(const KRStringC& id, KRVec3f value) : KRParam(id), m_value(value) {}

KRVec3fParam::KRVec3fParam(const KRVec3fParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      m_value(other.m_value),
      m_defaultValue(other.m_defaultValue),
      m_min(other.m_min),
      m_max(other.m_max) {}

KRVec3fParam::~KRVec3fParam() = default;

bool KRVec3fParam::isAtDefaultValue() const {
    return m_value == m_defaultValue;
}

void KRVec3fParam::setWithDefaultValue() {
    setValue(m_defaultValue, nullptr);
}

bool KRVec3fParam::copyValue(const KRParam* from, KRTyped* source) {
    const KRVec3fParam* vector = dynamic_cast<const KRVec3fParam*>(from);
    if (vector == nullptr) {
        return false;
    }
    setValue(vector->m_value, source);
    return true;
}

bool KRVec3fParam::getValueAsFloat(float& out) const {
    out = m_value.x;
    return true;
}

bool KRVec3fParam::getValueAsVec3f(KRVec3f& out) const {
    out = m_value;
    return true;
}

bool KRVec3fParam::setValueAsVec3f(const KRVec3f& value) {
    setValue(value, nullptr);
    return true;
}

int KRVec3fParam::getMemoryUsed() const {
    return static_cast<int>(sizeof(KRVec3fParam));
}

void KRVec3fParam::onSaveValue(KRBinaryFile& file) const {
    file.writeFloat(m_value.x);
    file.writeFloat(m_value.y);
    file.writeFloat(m_value.z);
}

bool KRVec3fParam::onLoadValue(KRBinaryFile& file) {
    // All three or nothing: a component cut off by the end of the record
    // must not turn into 0.
    KRVec3f read;
    if (!file.readFloat(read.x) || !file.readFloat(read.y) || !file.readFloat(read.z)) {
        return false;
    }
    setValue(read, nullptr);
    return true;
}

void KRVec3fParam::setValue(const KRVec3f& value, KRTyped* source) {
    const KRVec3f clamped(clampComponent(value.x, m_min.x, m_max.x), clampComponent(value.y, m_min.y, m_max.y),
                          clampComponent(value.z, m_min.z, m_max.z));
    if (clamped == m_value) {
        return;
    }
    KRVec3fValueChangedEvent event(this);
    event.setSource(source);
    event.setOldValue(m_value);
    m_value = clamped;
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRVec3fParam::setMinMaxValue(const KRVec3f& min, const KRVec3f& max) {
    if (min == m_min && max == m_max) {
        return;
    }
    m_min = min;
    m_max = max;
    KRVec3fMinMaxChangedEvent event(this);
    onMinMaxValueChanged(event);
    fireMinMaxValueChangedEvent(event);
}

void KRVec3fParam::initValues(const KRVec3f& defaultValue, const KRVec3f& min, const KRVec3f& max,
                              bool alsoSetValue) {
    setMinMaxValue(min, max);
    setDefaultValue(defaultValue, alsoSetValue);
}

void KRVec3fParam::setDefaultValue(const KRVec3f& value, bool alsoSetValue) {
    m_defaultValue = value;
    if (alsoSetValue) {
        m_value = value;
    }
}

void KRVec3fParam::fireValueChangedEvent(KRVec3fValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}

void KRVec3fParam::fireMinMaxValueChangedEvent(KREvent& event) const {
    KRParam::fireMinMaxValueChangedEvent(event);
}
