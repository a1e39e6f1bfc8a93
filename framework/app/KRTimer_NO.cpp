#include "framework/app/KRTimer_NO.h"

// The desktop build registers its peer as "KRTimer_NO_Qt".
#if !LOFTAN_DESKTOP
KR_TYPED_DEFINE_NAMED(KRTimer_NO, "KRTimer_NO_Mac", KRNativeObject);
#endif
