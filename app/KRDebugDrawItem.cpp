#include "KRDebugDrawItem.h"

KR_TYPED_DEFINE(KRDebugDrawItem, KRTyped);
