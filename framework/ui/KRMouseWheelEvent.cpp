#include "KRMouseWheelEvent.h"

KR_TYPED_DEFINE(KRMouseWheelEvent, KRUIEvent);
