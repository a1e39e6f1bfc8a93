/*
 * Hands the colour parameter to the virtual base KRParamValueChangedEvent; the include supplies
 * the full type which that pointer conversion needs.
 */
#include "framework/params/KRColorValueChangedEvent.h"

#include "framework/params/KRColorParamBase.h"

KR_TYPED_DEFINE(KRColorValueChangedEvent, KRParamValueChangedEvent);

KRColorValueChangedEvent::KRColorValueChangedEvent(KRColorParamBase* param) : KRParamValueChangedEvent(param) {}

KRColorValueChangedEvent::~KRColorValueChangedEvent() = default;
