#include "KRMovingDockedCompOutsideEvent.h"

KR_TYPED_DEFINE(KRMovingDockedCompOutsideEvent, KRUIEvent);
