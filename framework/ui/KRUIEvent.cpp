#include "KRUIEvent.h"

KR_TYPED_DEFINE(KRUIEvent, KREvent);
