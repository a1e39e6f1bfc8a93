/*
 * Supplies the macro-made type definitions of the event, with KREvent as base.
 */
#include "framework/app/KRBackInEventLoopEvent.h"

KR_TYPED_DEFINE(KRBackInEventLoopEvent, KREvent);
