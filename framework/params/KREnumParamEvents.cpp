/*
 * Builds the two events an enumeration parameter sends: one for a changed selection, one for a
 * rebuilt item list.
 */
#include "framework/params/KREnumParamEvents.h"

#include "framework/params/KREnumParam.h"

KR_TYPED_DEFINE(KREnumValueChangedEvent, KRParamValueChangedEvent);
KR_TYPED_DEFINE(KREnumParamGlobalModifEvent, KREvent);

KREnumValueChangedEvent::KREnumValueChangedEvent(KREnumParam* param) : KRParamValueChangedEvent(param) {}

KREnumValueChangedEvent::~KREnumValueChangedEvent() = default;

// Converting to KRParam* needs the complete KREnumParam type, which the header only
// forward-declares.
KREnumParamGlobalModifEvent::KREnumParamGlobalModifEvent(KREnumParam* param) : m_param(param) {}

KREnumParamGlobalModifEvent::~KREnumParamGlobalModifEvent() = default;
