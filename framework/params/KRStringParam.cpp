/*
 * Implements the wide-text parameter. Copying, loading and resetting to the default all end in
 * setValue, which ignores equal text and otherwise stores, notifies and requests an auto-save.
 * swapValue notifies in the same order without that request, while setDefaultValue writes the
 * fields directly and tells nobody.
 */
#include "framework/params/KRStringParam.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRStringServer.h"

KR_TYPED_DEFINE(KRStringParam, KRParamWithTextRsc);

KRStringParam::KRStringParam() = default;

KRStringParam::KRStringParam(const KRStringC& id) : KRParam(id) {}

KRStringParam::KRStringParam(const KRStringC& id, const KRStringW& value) : KRParam(id), m_value(value) {}

KRStringParam::~KRStringParam() = default;

bool KRStringParam::isAtDefaultValue() const { return m_value == m_defaultValue; }

void KRStringParam::setWithDefaultValue() { setValue(m_defaultValue, nullptr); }

bool KRStringParam::copyValue(const KRParam* from, KRTyped* source) {
    if (from == nullptr) {
        return false;
    }
    // Wide text is taken directly, sparing it a round trip through UTF-8.
    if (const KRStringParam* wide = dynamic_cast<const KRStringParam*>(from)) {
        setValue(wide->m_value, source);
        return true;
    }
    KRStringC text;
    if (!from->getValueAsStringC(text)) {
        return false;
    }
    setValue(KRStringServer::fromNonUnicode(text), source);
    return true;
}

bool KRStringParam::getValueAsStringC(KRStringC& out) const {
    out = KRStringServer::toAscii(m_value);
    return true;
}

bool KRStringParam::getValueAsStringW(KRStringW& out) const {
    out = m_value;
    return true;
}

int KRStringParam::getMemoryUsed() const {
    // The product is computed in unsigned long long, so a large capacity does not overflow int
    // first; a capacity of 10 adds 40 bytes.
    return memoryUsedOf(sizeof(KRStringParam), 4ULL * static_cast<unsigned long long>(m_value.capacity()));
}

void KRStringParam::onSaveValue(KRBinaryFile& file) const { file.writeStringW(m_value); }

bool KRStringParam::onLoadValue(KRBinaryFile& file) {
    // Read into a local so that a failed read leaves the current value untouched.
    KRStringW text;
    if (!file.readStringW(text)) {
        return false;
    }
    setValue(text, nullptr);
    return true;
}

void KRStringParam::setValue(const KRStringW& text, KRTyped* source) {
    if (text == m_value) {
        return;
    }
    KRStringValueChangedEvent event(this);
    event.setSource(source);
    // The former text must be saved before the assignment overwrites it; listeners then see the
    // new value in the parameter and the old one in the event.
    event.setOldValue(m_value);
    m_value = text;
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRStringParam::swapValue(KRStringW& text) {
    if (text == m_value) {
        return;
    }
    KRStringValueChangedEvent event(this);
    // Copied before the swap, because afterwards m_value holds the new text and the former one
    // belongs to the caller.
    event.setOldValue(m_value);
    m_value.swap(text);
    onValueChanged(event);
    fireValueChangedEvent(event);
}

void KRStringParam::setDefaultValue(const KRStringW& text, bool alsoSetValue) {
    m_defaultValue = text;
    if (alsoSetValue) {
        m_value = text;
    }
}

void KRStringParam::fireValueChangedEvent(KRStringValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}
