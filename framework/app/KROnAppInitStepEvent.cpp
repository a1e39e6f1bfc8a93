/*
 * Supplies the KRTyped definitions of KROnAppInitStepEvent, with KREvent as its base.
 */
#include "framework/app/KROnAppInitStepEvent.h"

KR_TYPED_DEFINE(KROnAppInitStepEvent, KREvent);
