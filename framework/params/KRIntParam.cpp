#include "KRIntParam.h"

#include "KRBinaryFile.h"

KR_TYPED_DEFINE(KRIntParam, KRParamWithTextRsc);

KRIntParam::KRIntParam() = default;

KRIntParam::KRIntParam(const KRStringC& id) : KRParam(id) {}

KRIntParam::KRIntParam(const KRStringC& id, int value) : KRParam(id), m_value(value) {}

KRIntParam::KRIntParam(const KRIntParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      m_value(other.m_value),
      m_defaultValue(other.m_defaultValue),
      m_min(other.m_min),
      m_max(other.m_max) {}

KRIntParam::~KRIntParam() = default;

bool KRIntParam::isAtDefaultValue() const {
    return m_value == m_defaultValue;
}

void KRIntParam::setWithDefaultValue() {
    setValue(m_defaultValue, nullptr);
}

bool KRIntParam::copyValue(const KRParam* from, KRTyped* source) {
    int value = 0;
    if (from == nullptr || !from->getValueAsInt(value)) {
        return false;
    }
    setValue(value, source);
    return true;
}

bool KRIntParam::getValueAsBool(bool& out) const {
    out = m_value != 0;
    return true;
}

bool KRIntParam::getValueAsInt(int& out) const {
    out = m_value;
    return true;
}

bool KRIntParam::getValueAsFloat(float& out) const {
    out = static_cast<float>(m_value);
    return true;
}

bool KRIntParam::getValueAsStringC(KRStringC& out) const {
    out = KRStringC::intStr(m_value);
    return true;
}

int KRIntParam::getMemoryUsed() const {
    return static_cast<int>(sizeof(KRIntParam));
}

bool KRIntParam::onLoadValue(KRBinaryFile& file) {
    int value = 0;
    if (!file.readInt(value)) {
        return false;
    }
    setValue(value, nullptr);
    return true;
}

void KRIntParam::onSaveValue(KRBinaryFile& file) const {
    file.writeInt(m_value);
}

void KRIntParam::setValue(int value, KRTyped* source) {
    if (value < m_min && (m_rangeFlags & kNoMinClamp) == 0) {
        value = m_min;
    }
    if (value > m_max && (m_rangeFlags & kNoMaxClamp) == 0) {
        value = m_max;
    }
    if (value == m_value) {
        return;
    }
    KRIntValueChangedEvent event(this);
    event.setSource(source);
    event.setOldValue(m_value);
    m_value = value;
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRIntParam::setMinMaxValue(int min, int max) {
    if (min == m_min && max == m_max) {
        return;
    }
    m_min = min;
    m_max = max;
    KRIntMinMaxChangedEvent event(this);
    onMinMaxValueChanged(event);
    fireMinMaxValueChangedEvent(event);
}

void KRIntParam::initValues(int defaultValue, int min, int max, bool alsoSetValue) {
    setMinMaxValue(min, max);
    setDefaultValue(defaultValue, alsoSetValue);
}

void KRIntParam::setDefaultValue(int value, bool alsoSetValue) {
    m_defaultValue = value;
    if (alsoSetValue) {
        m_value = value;
    }
}

void KRIntParam::fireValueChangedEvent(KRIntValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}

void KRIntParam::fireMinMaxValueChangedEvent(KREvent& event) const {
    KRParam::fireMinMaxValueChangedEvent(event);
}
