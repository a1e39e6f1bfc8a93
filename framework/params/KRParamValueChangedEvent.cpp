/*
 * Registers the value-changed base event under KREvent and defines its destructor.
 */
#include "framework/params/KRParamValueChangedEvent.h"

KR_TYPED_DEFINE(KRParamValueChangedEvent, KREvent);

KRParamValueChangedEvent::~KRParamValueChangedEvent() = default;
