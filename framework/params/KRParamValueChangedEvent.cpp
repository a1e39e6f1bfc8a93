#include "KRParamValueChangedEvent.h"

KR_TYPED_DEFINE(KRParamValueChangedEvent, KREvent);

KRParamValueChangedEvent::~KRParamValueChangedEvent() = default;
