/*
 * Supplies the typed-class definition of the top-window event, based on KREvent.
 */
#include "framework/ui/KRTopWindowEvent.h"

KR_TYPED_DEFINE(KRTopWindowEvent, KREvent);
