#include "KRKeyEvent.h"

KR_TYPED_DEFINE(KRKeyEvent, KRUIEvent);
