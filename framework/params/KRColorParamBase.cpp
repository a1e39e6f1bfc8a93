/*
 * Lets either colour kind copy from the other by way of the four-channel form.
 */
#include "framework/params/KRColorParamBase.h"

KR_TYPED_DEFINE_ABSTRACT(KRColorParamBase, KRParamWithTextRsc);

KRColorParamBase::~KRColorParamBase() = default;

bool KRColorParamBase::copyValue(const KRParam* from, KRTyped*) {
    // A dynamic_cast of null gives null, so the one test below covers both a missing source and a
    // parameter of another kind.
    const KRColorParamBase* colour = dynamic_cast<const KRColorParamBase*>(from);
    if (colour == nullptr) {
        return false;
    }
    setColor4ub(colour->getColor4ub());
    return true;
}

void KRColorParamBase::fireValueChangedEvent(KRColorValueChangedEvent& event) const {
    fireValueChangedToListeners(event);
}
