#include "KRColorValueChangedEvent.h"

#include "KRColorParamBase.h"

KR_TYPED_DEFINE(KRColorValueChangedEvent, KRParamValueChangedEvent);

KRColorValueChangedEvent::KRColorValueChangedEvent(KRColorParamBase* param) : KRParamValueChangedEvent(param) {}

KRColorValueChangedEvent::~KRColorValueChangedEvent() = default;
