#include "framework/params/KRStringCParam.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRStringServer.h"

#include <locale.h>
#include <cstdlib>

KR_TYPED_DEFINE(KRStringCParam, KRParamWithTextRsc);

namespace {

// The "C" numeric rules, so that "0.5" reads the same under any process
// locale; null only when the system cannot build it.
locale_t cNumericLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The float at the start of text, as sscanf's "%f" reads it: a range error
// still stores the infinity or the tiny value the conversion gives.
bool readLeadingFloat(const char* text, float& out) {
    char* end = nullptr;
    const locale_t c = cNumericLocale();
    const float value = c != nullptr ? strtof_l(text, &end, c) : strtof(text, &end);
    if (end == text) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

KRStringCParam::KRStringCParam() = default;

KRStringCParam::KRStringCParam(const KRStringC& id) : KRParam(id) {}

KRStringCParam::KRStringCParam(const KRStringC& id, const KRStringC& value) : KRParam(id), m_value(value) {}

KRStringCParam::KRStringCParam(const KRStringC& id, const char* value) : KRParam(id), m_value(value) {}

KRStringCParam::~KRStringCParam() = default;

bool KRStringCParam::isAtDefaultValue() const { return m_value == m_defaultValue; }

void KRStringCParam::setWithDefaultValue() { setValue(m_defaultValue); }

bool KRStringCParam::copyValue(const KRParam* from, KRTyped*) {
    KRStringC text;
    if (from == nullptr || !from->getValueAsStringC(text)) {
        return false;
    }
    setValue(text);
    return true;
}

bool KRStringCParam::getValueAsBool(bool& out) const {
    static const char* const kTrueTexts[] = {"#t", "#T", "TRUE", "true"};
    static const char* const kFalseTexts[] = {"#f", "#F", "FALSE", "false"};
    for (const char* literal : kTrueTexts) {
        if (m_value == literal) {
            out = true;
            return true;
        }
    }
    for (const char* literal : kFalseTexts) {
        if (m_value == literal) {
            out = false;
            return true;
        }
    }
    return false;
}

bool KRStringCParam::getValueAsFloat(float& out) const { return readLeadingFloat(m_value.c_str(), out); }

bool KRStringCParam::getValueAsStringC(KRStringC& out) const {
    out = m_value;
    return true;
}

bool KRStringCParam::getValueAsStringW(KRStringW& out) const {
    out = KRStringServer::fromNonUnicode(m_value);
    return true;
}

int KRStringCParam::getMemoryUsed() const { return memoryUsedOf(sizeof(KRStringCParam), m_value.capacity()); }

void KRStringCParam::onSaveValue(KRBinaryFile& file) const { file.writeStringC(m_value); }

bool KRStringCParam::onLoadValue(KRBinaryFile& file) {
    // Read into a local: a short read must not replace a good text by a
    // partial or empty one.
    KRStringC text;
    if (!file.readStringC(text)) {
        return false;
    }
    setValue(text);
    return true;
}

void KRStringCParam::setValue(const KRStringC& text) {
    if (text == m_value) {
        return;
    }
    KRStringCValueChangedEvent event(this);
    event.setOldValue(m_value);
    m_value = text;
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRStringCParam::setDefaultValue(const KRStringC& text, bool alsoSetValue) {
    m_defaultValue = text;
    if (alsoSetValue) {
        m_value = text;
    }
}

void KRStringCParam::fireValueChangedEvent(KRStringCValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}
