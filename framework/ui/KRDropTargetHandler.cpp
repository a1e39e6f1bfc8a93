/*
 * Default answers to a drag: entering offers a copy, while hovering and dropping ask the
 * application about this handler's component and refuse when there is no application.
 */
#include "framework/ui/KRDropTargetHandler.h"

#include "framework/app/KRApplication.h"
#include "framework/ui/KRUIComponent.h"

KR_TYPED_DEFINE_ABSTRACT(KRDropTargetHandler, KRTyped);

int KRDropTargetHandler::onDragEnter() { return kDropCopy; }

int KRDropTargetHandler::onDragOver() {
    return KRApplication::s_app != nullptr ? KRApplication::s_app->onDefaultDragOver(getUIComponent()) : kDropNone;
}

int KRDropTargetHandler::onDrop() {
    return KRApplication::s_app != nullptr ? KRApplication::s_app->onDefaultDrop(getUIComponent()) : kDropNone;
}

// A cross-cast through the complete object, since the mixin itself does not derive from
// KRUIComponent.
KRUIComponent* KRDropTargetHandler::getUIComponent() { return dynamic_cast<KRUIComponent*>(this); }

const KRUIComponent* KRDropTargetHandler::getUIComponent() const { return dynamic_cast<const KRUIComponent*>(this); }
