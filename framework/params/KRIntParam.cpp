/*
 * Implements the integer parameter on top of the same template as the float one. Reads convert the
 * stored int to bool, float or text, while copying from another parameter goes through setValue
 * and so obeys the range.
 */
#include "framework/params/KRIntParam.h"

#include "framework/core/KRBinaryFile.h"

#include <climits>

KR_TYPED_DEFINE(KRIntParam, KRParamWithTextRsc);

KRIntParam::KRIntParam() : KRIntParam(KRStringC(), 0) {}

KRIntParam::KRIntParam(const KRStringC& id) : KRIntParam(id, 0) {}

KRIntParam::KRIntParam(const KRStringC& id, int value) : KRParam(id), KRRangedParam(value, INT_MIN, INT_MAX) {}

// m_rangeFlags is not listed, so its member initializer applies: the copy of a parameter with
// kNoMaxClamp enforces its upper bound again.
KRIntParam::KRIntParam(const KRIntParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      KRRangedParam(other) {}

KRIntParam::~KRIntParam() = default;

bool KRIntParam::copyValue(const KRParam* from, KRTyped* source) {
    int value = 0;
    if (from == nullptr || !from->getValueAsInt(value)) {
        return false;
    }
    setValue(value, source);
    return true;
}

bool KRIntParam::getValueAsBool(bool& out) const {
    out = getValue() != 0;
    return true;
}

bool KRIntParam::getValueAsInt(int& out) const {
    out = getValue();
    return true;
}

bool KRIntParam::getValueAsFloat(float& out) const {
    // A float holds 24 significant bits, so 16777217 comes out as 16777216.
    out = static_cast<float>(getValue());
    return true;
}

bool KRIntParam::getValueAsStringC(KRStringC& out) const {
    out = KRStringC::intStr(getValue());
    return true;
}

bool KRIntParam::readPayload(KRBinaryFile& file, int& value) { return file.readInt(value); }

void KRIntParam::writePayload(KRBinaryFile& file, int value) { file.writeInt(value); }

void KRIntParam::fireValueChangedEvent(KRIntValueChangedEvent& event) const { fireValueChangedToListeners(event); }

// The qualified name matters: unqualified, the call would find this method again and recurse
// without end.
void KRIntParam::fireMinMaxValueChangedEvent(KREvent& event) const { KRParam::fireMinMaxValueChangedEvent(event); }
