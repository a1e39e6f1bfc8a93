/*
 * Builds the value and range events of an integer parameter.
 */
#include "framework/params/KRIntParamEvents.h"

#include "framework/params/KRIntParam.h"

KR_TYPED_DEFINE(KRIntValueChangedEvent, KRParamValueChangedEvent);
KR_TYPED_DEFINE(KRIntMinMaxChangedEvent, KRParamMinMaxChangedEvent);

KRIntValueChangedEvent::KRIntValueChangedEvent(KRIntParam* param) : KRParamValueChangedEvent(param) {}

KRIntValueChangedEvent::~KRIntValueChangedEvent() = default;

// As the base is virtual, a further derived event must initialize it with the parameter itself.
KRIntMinMaxChangedEvent::KRIntMinMaxChangedEvent(KRIntParam* param) : KRParamMinMaxChangedEvent(param) {}

KRIntMinMaxChangedEvent::~KRIntMinMaxChangedEvent() = default;
