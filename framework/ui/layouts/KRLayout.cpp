#include "KRLayout.h"

KR_TYPED_DEFINE(KRLayout, KRUIComponent);
