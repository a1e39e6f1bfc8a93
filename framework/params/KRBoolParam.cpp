#include "framework/params/KRBoolParam.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRBoolParam, KRParamWithTextRsc);

KRBoolParam::KRBoolParam() = default;

KRBoolParam::KRBoolParam(const KRStringC& id) : KRParam(id) {}

KRBoolParam::KRBoolParam(const KRStringC& id, bool value) : KRParam(id), m_value(value) {}

KRBoolParam::~KRBoolParam() = default;

bool KRBoolParam::isAtDefaultValue() const { return m_value == m_defaultValue; }

void KRBoolParam::setWithDefaultValue() { setValue(m_defaultValue, nullptr); }

bool KRBoolParam::copyValue(const KRParam* from, KRTyped* source) {
    bool value = false;
    if (from == nullptr || !from->getValueAsBool(value)) {
        return false;
    }
    setValue(value, source);
    return true;
}

bool KRBoolParam::getValueAsBool(bool& out) const {
    out = m_value;
    return true;
}

bool KRBoolParam::getValueAsFloat(float& out) const {
    out = m_value ? 1.0f : 0.0f;
    return true;
}

bool KRBoolParam::getValueAsStringC(KRStringC& out) const {
    out = KRStringC::intStr(m_value ? 1 : 0);
    return true;
}

int KRBoolParam::getMemoryUsed() const { return static_cast<int>(sizeof(KRBoolParam)); }

bool KRBoolParam::onLoadValue(KRBinaryFile& file) {
    bool value = false;
    if (!file.readBoolAsChar(value)) {
        return false;
    }
    setValue(value, nullptr);
    return true;
}

void KRBoolParam::onSaveValue(KRBinaryFile& file) const { file.writeBoolAsChar(m_value); }

void KRBoolParam::setValue(bool value, KRTyped* source) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    KRBoolValueChangedEvent event(this);
    event.setSource(source);
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRBoolParam::switchValue(KRTyped* source) { setValue(!m_value, source); }

void KRBoolParam::setDefaultValue(bool value, bool alsoSetValue) {
    m_defaultValue = value;
    if (alsoSetValue) {
        m_value = value;
    }
}

void KRBoolParam::fireValueChangedEvent(KRBoolValueChangedEvent& event) const { fireValueChangedToListeners(event); }
