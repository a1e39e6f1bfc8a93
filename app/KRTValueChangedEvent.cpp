/*
 * Defines the type records of the position and size change events.
 */
#include "app/KRTValueChangedEvent.h"

KR_TYPED_DEFINE_INSTANCE(KRTValueChangedEvent<KRVec2i>, KRParamValueChangedEvent);
KR_TYPED_DEFINE_INSTANCE(KRTValueChangedEvent<KRPixSize>, KRParamValueChangedEvent);
