#include "KRMouseEvent.h"

KR_TYPED_DEFINE(KRMouseEvent, KRUIEvent);
