/*
 * Supplies the typed-class definition of the key frame event, based on KREvent.
 */
#include "framework/ui/KRUIAnimKeyFrameEvent.h"

KR_TYPED_DEFINE(KRUIAnimKeyFrameEvent, KREvent);
