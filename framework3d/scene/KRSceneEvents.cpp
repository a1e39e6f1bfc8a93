/*
 * Supplies the typed-object definitions of the scene events and lets a general scene change be
 * traced back to the content change behind it.
 */
#include "framework3d/scene/KRSceneEvents.h"

KR_TYPED_DEFINE(KRAddingSOEvent, KREvent);
KR_TYPED_DEFINE(KRRemovingSOEvent, KREvent);
KR_TYPED_DEFINE(KRRemovedSOEvent, KREvent);
KR_TYPED_DEFINE(KRSODeletedEvent, KREvent);
KR_TYPED_DEFINE(KRSOVisibilityChangedEvent, KREvent);
KR_TYPED_DEFINE(KRSelectedObjectsListChangedEvent, KREvent);
KR_TYPED_DEFINE(KRSOContentChangedEvent, KREvent);
KR_TYPED_DEFINE(KRSceneChangedEvent, KREvent);
KR_TYPED_DEFINE(KRSceneLoadedEvent, KREvent);

bool KRSceneChangedEvent::causeHasCode(unsigned int code) const {
    // A null cause makes the cast yield null, so the answer is false.
    const auto* content = dynamic_cast<const KRSOContentChangedEvent*>(cause);
    return content != nullptr && content->changeCode == code;
}
