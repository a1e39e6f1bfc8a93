#include "KRParam.h"

#include "KRBoolParam.h"
#include "KRColor4Param.h"
#include "KRFloatParam.h"
#include "KRIntParam.h"
#include "KRStringCParam.h"
#include "KRStringParam.h"
#include "KRVec3fParam.h"

// The type-neutral setters of every parameter: the value is wrapped in a
// temporary parameter of its own type, and the target's copyValue decides
// which conversions it accepts. The temporary has no listener, so its
// deletion reaches nobody.

bool KRParam::setValueAsBool(bool value) {
    KRBoolParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsInt(int value) {
    KRIntParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsFloat(float value) {
    KRFloatParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsColor(const KRColor4ub& value) {
    KRColor4Param temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsVec3f(const KRVec3f& value) {
    KRVec3fParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsString(const KRStringC& value) {
    KRStringCParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}

bool KRParam::setValueAsString(const KRStringW& value) {
    KRStringParam temporary(KRStringC(), value);
    return copyValue(&temporary, nullptr);
}
