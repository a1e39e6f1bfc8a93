/*
 * Defines the KRTyped type support of the hot-key target mix-in.
 */
#include "framework/ui/KRHotKeyScopeInterface.h"

KR_TYPED_DEFINE(KRHotKeyScopeInterface, KRTyped);
