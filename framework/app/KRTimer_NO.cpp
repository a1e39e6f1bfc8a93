#include "KRTimer_NO.h"

KR_TYPED_DEFINE_NAMED(KRTimer_NO, "KRTimer_NO_Mac", KRNativeObject);
