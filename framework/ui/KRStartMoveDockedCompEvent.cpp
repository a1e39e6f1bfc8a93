/*
 * Registers the drag-out query event with KRUIEvent as its base type.
 */
#include "framework/ui/KRStartMoveDockedCompEvent.h"

KR_TYPED_DEFINE(KRStartMoveDockedCompEvent, KRUIEvent);
