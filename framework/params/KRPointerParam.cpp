/*
 * Carries a raw pointer as a parameter value, with changes going through setValue, which only
 * stores it.
 */
#include "framework/params/KRPointerParam.h"

KR_TYPED_DEFINE(KRPointerParam, KRParam);

KRPointerParam::KRPointerParam() = default;

KRPointerParam::KRPointerParam(const KRStringC& id) : KRParam(id) {}

KRPointerParam::KRPointerParam(const KRStringC& id, void* value) : KRParam(id), m_value(value) {}

// The most derived class builds the virtual bases, so they are named here; the default-built ones
// take nothing from other.
KRPointerParam::KRPointerParam(const KRPointerParam& other)
    : KRTyped(), KRCounted(), KRExecutiveLayerObject(), KRParam(other), m_value(other.m_value) {}

KRPointerParam::~KRPointerParam() = default;

bool KRPointerParam::isAtDefaultValue() const { return m_value == nullptr; }

void KRPointerParam::setWithDefaultValue() { setValue(nullptr, nullptr); }

// The cast also yields null for a null from, so one test covers both refusals.
bool KRPointerParam::copyValue(const KRParam* from, KRTyped* source) {
    const KRPointerParam* pointer = dynamic_cast<const KRPointerParam*>(from);
    if (pointer == nullptr) {
        return false;
    }
    setValue(pointer->m_value, source);
    return true;
}

int KRPointerParam::getMemoryUsed() const { return static_cast<int>(sizeof(KRPointerParam)); }

bool KRPointerParam::onLoadValue(KRBinaryFile&) { return true; }

// Writes nothing, matching onLoadValue, which consumes nothing, so the file position stays in
// step.
void KRPointerParam::onSaveValue(KRBinaryFile&) const {}

void KRPointerParam::setValue(void* value, KRTyped*) { m_value = value; }
