/*
 * Holds the removal event's type definition, based on KREvent, and destructor.
 */
#include "framework/params/KRParamRemovedFromPoolEvent.h"

KR_TYPED_DEFINE(KRParamRemovedFromPoolEvent, KREvent);

KRParamRemovedFromPoolEvent::~KRParamRemovedFromPoolEvent() = default;
