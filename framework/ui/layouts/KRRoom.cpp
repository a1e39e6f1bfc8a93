#include "KRRoom.h"

KR_TYPED_DEFINE(KRRoom, KRTyped);
