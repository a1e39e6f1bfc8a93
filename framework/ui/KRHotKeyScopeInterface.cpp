#include "KRHotKeyScopeInterface.h"

KR_TYPED_DEFINE(KRHotKeyScopeInterface, KRTyped);
