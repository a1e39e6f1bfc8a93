/*
 * Holds a date and sends both copying and loading through setValue, so each ends in the same
 * auto-save request. Saving and loading share a fixed record of year, month and day, and the two
 * methods must be changed together.
 */
#include "framework/params/KRDateParam.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRDateParam, KRParamWithTextRsc);

KRDateParam::KRDateParam() = default;

KRDateParam::KRDateParam(const KRStringC& id) : KRParam(id) {}

KRDateParam::KRDateParam(const KRStringC& id, const KRDate& value) : KRParam(id), m_value(value) {}

// The most derived class initialises the virtual bases, so the plain KRParam() here is what leaves
// the id and listeners behind; only the label and the date are taken from other.
KRDateParam::KRDateParam(const KRDateParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      m_value(other.m_value) {}

KRDateParam::~KRDateParam() = default;

bool KRDateParam::copyValue(const KRParam* from, KRTyped*) {
    const KRDateParam* date = dynamic_cast<const KRDateParam*>(from);
    if (date == nullptr) {
        return false;
    }
    setValue(date->m_value, nullptr);
    return true;
}

bool KRDateParam::isAtDefaultValue() const { return false; }

int KRDateParam::getMemoryUsed() const { return static_cast<int>(sizeof(KRDateParam)); }

bool KRDateParam::onLoadValue(KRBinaryFile& file) {
    int year = 0;
    short month = 0;
    short day = 0;
    // The fields are read into locals first, so a record that breaks off after the year leaves
    // m_value untouched.
    if (!file.readInt(year) || !file.readInt16(month) || !file.readInt16(day)) {
        return false;
    }
    setValue(KRDate(year, month, day), nullptr);
    return true;
}

void KRDateParam::onSaveValue(KRBinaryFile& file) const {
    // The order and widths must match onLoadValue: 4 + 2 + 2 = 8 bytes.
    file.writeInt(m_value.getYear());
    file.writeInt16(static_cast<short>(m_value.getMonth()));
    file.writeInt16(static_cast<short>(m_value.getDay()));
}

void KRDateParam::setValue(const KRDate& value, KRTyped*) {
    m_value = value;
    setValue_AutoSaveStuff();
}
