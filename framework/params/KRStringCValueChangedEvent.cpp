/*
 * Defines the byte-string change event; the full parameter type is needed to convert its pointer
 * for the base.
 */
#include "framework/params/KRStringCValueChangedEvent.h"

#include "framework/params/KRStringCParam.h"

KR_TYPED_DEFINE(KRStringCValueChangedEvent, KRParamValueChangedEvent);

KRStringCValueChangedEvent::KRStringCValueChangedEvent(KRStringCParam* param) : KRParamValueChangedEvent(param) {}

KRStringCValueChangedEvent::~KRStringCValueChangedEvent() = default;
