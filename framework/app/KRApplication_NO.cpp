#include "framework/app/KRApplication_NO.h"

// The desktop build registers its peer as "KRApplication_NO_Qt".
#if !LOFTAN_DESKTOP
KR_TYPED_DEFINE(KRApplication_NO, KRNativeObject);
#endif
