/*
 * Registers the two vector events and hands the parameter to their bases; the full parameter class
 * is included because converting its pointer to a base type needs it.
 */
#include "framework/params/KRVec3fParamEvents.h"

#include "framework/params/KRVec3fParam.h"

KR_TYPED_DEFINE(KRVec3fValueChangedEvent, KRParamValueChangedEvent);
KR_TYPED_DEFINE(KRVec3fMinMaxChangedEvent, KRParamMinMaxChangedEvent);

KRVec3fValueChangedEvent::KRVec3fValueChangedEvent(KRVec3fParam* param) : KRParamValueChangedEvent(param) {}

KRVec3fValueChangedEvent::~KRVec3fValueChangedEvent() = default;

KRVec3fMinMaxChangedEvent::KRVec3fMinMaxChangedEvent(KRVec3fParam* param) : KRParamMinMaxChangedEvent(param) {}

KRVec3fMinMaxChangedEvent::~KRVec3fMinMaxChangedEvent() = default;
