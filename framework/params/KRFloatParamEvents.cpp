/*
 * Builds the value and range events of a float parameter, each handing the parameter to its base
 * event.
 */
#include "framework/params/KRFloatParamEvents.h"

#include "framework/params/KRFloatParam.h"

KR_TYPED_DEFINE(KRFloatValueChangedEvent, KRParamValueChangedEvent);
KR_TYPED_DEFINE(KRFloatMinMaxChangedEvent, KRParamMinMaxChangedEvent);

// The base is virtual: a class derived from this event must pass it the parameter itself, since
// this initializer is then skipped.
KRFloatValueChangedEvent::KRFloatValueChangedEvent(KRFloatParam* param) : KRParamValueChangedEvent(param) {}

KRFloatValueChangedEvent::~KRFloatValueChangedEvent() = default;

KRFloatMinMaxChangedEvent::KRFloatMinMaxChangedEvent(KRFloatParam* param) : KRParamMinMaxChangedEvent(param) {}

KRFloatMinMaxChangedEvent::~KRFloatMinMaxChangedEvent() = default;
