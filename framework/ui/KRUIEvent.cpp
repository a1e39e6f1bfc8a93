/*
 * Supplies the definitions behind KRUIEvent's typed declaration, with KREvent as base.
 */
#include "framework/ui/KRUIEvent.h"

KR_TYPED_DEFINE(KRUIEvent, KREvent);
