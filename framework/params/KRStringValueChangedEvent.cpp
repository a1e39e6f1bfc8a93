/*
 * Registers the wide-string value event under its base event class and passes the changed
 * parameter to that base.
 */
#include "framework/params/KRStringValueChangedEvent.h"

#include "framework/params/KRStringParam.h"

KR_TYPED_DEFINE(KRStringValueChangedEvent, KRParamValueChangedEvent);

KRStringValueChangedEvent::KRStringValueChangedEvent(KRStringParam* param) : KRParamValueChangedEvent(param) {}

KRStringValueChangedEvent::~KRStringValueChangedEvent() = default;
