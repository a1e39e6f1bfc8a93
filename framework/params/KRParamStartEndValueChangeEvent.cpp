/*
 * Registers the start/end change event under KREvent and defines its destructor.
 */
#include "framework/params/KRParamStartEndValueChangeEvent.h"

KR_TYPED_DEFINE(KRParamStartEndValueChangeEvent, KREvent);

KRParamStartEndValueChangeEvent::~KRParamStartEndValueChangeEvent() = default;
