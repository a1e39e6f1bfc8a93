/*
 * Holds the KR_TYPED_DEFINE and destructor of the range-changed event base.
 */
#include "framework/params/KRParamMinMaxChangedEvent.h"

KR_TYPED_DEFINE(KRParamMinMaxChangedEvent, KREvent);

KRParamMinMaxChangedEvent::~KRParamMinMaxChangedEvent() = default;
