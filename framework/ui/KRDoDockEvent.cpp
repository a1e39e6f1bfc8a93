/*
 * Defines the typed-class support of KRDoDockEvent, with KRMovingDockEvent as base.
 */
#include "framework/ui/KRDoDockEvent.h"

KR_TYPED_DEFINE(KRDoDockEvent, KRMovingDockEvent);
