/*
 * Defines the KRTyped type support that the hot-key event class declares.
 */
#include "framework/ui/KRHotKeyEvent.h"

KR_TYPED_DEFINE(KRHotKeyEvent, KRTyped);
