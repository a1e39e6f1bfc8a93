/*
 * Empty bodies rather than pure virtuals let a listener override just the handlers it needs; the
 * unnamed parameters show that the defaults leave the event untouched.
 */
#include "framework3d/scene/KRSceneListener.h"

void KRSceneListener::onSODeleted(KRSODeletedEvent&) {}

void KRSceneListener::onRemovingSO(KRRemovingSOEvent&) {}

void KRSceneListener::onRemovedSO(KRRemovedSOEvent&) {}

void KRSceneListener::onAddingSO(KRAddingSOEvent&) {}

void KRSceneListener::onSceneLoaded(KRSceneLoadedEvent&) {}

void KRSceneListener::onSelectedObjectsListChanged(KRSelectedObjectsListChangedEvent&) {}

void KRSceneListener::onSOContentChanged(KRSOContentChangedEvent&) {}

void KRSceneListener::onSceneChanged(KRSceneChangedEvent&) {}
