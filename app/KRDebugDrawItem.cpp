#include "app/KRDebugDrawItem.h"

KR_TYPED_DEFINE(KRDebugDrawItem, KRTyped);
