#include "framework/ui/KRMovingDockedCompOutsideEvent.h"

KR_TYPED_DEFINE(KRMovingDockedCompOutsideEvent, KRUIEvent);
