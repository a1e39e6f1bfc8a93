#include "framework/params/KRParam.h"

#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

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
