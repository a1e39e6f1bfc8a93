/*
 * Hands the boolean parameter to the virtual base KRParamValueChangedEvent; the full KRBoolParam
 * type is included because converting its pointer to a base pointer needs it.
 */
#include "framework/params/KRBoolValueChangedEvent.h"

#include "framework/params/KRBoolParam.h"

KR_TYPED_DEFINE(KRBoolValueChangedEvent, KRParamValueChangedEvent);

KRBoolValueChangedEvent::KRBoolValueChangedEvent(KRBoolParam* param) : KRParamValueChangedEvent(param) {}

KRBoolValueChangedEvent::~KRBoolValueChangedEvent() = default;
