#pragma once

#include "framework/app/KRListener.h"

class KRAddingSOEvent;
class KRRemovedSOEvent;
class KRRemovingSOEvent;
class KRSODeletedEvent;
class KRSOContentChangedEvent;
class KRSceneChangedEvent;
class KRSceneLoadedEvent;
class KRSelectedObjectsListChangedEvent;

// What a scene tells the parties that follow it: changes of its tree, of its
// object selection, of the content of its objects, and one general change
// after most of them. The handlers do nothing by default.
class KRSceneListener : public virtual KRListener {
public:
    virtual void onSODeleted(KRSODeletedEvent& event);
    virtual void onRemovingSO(KRRemovingSOEvent& event);
    virtual void onRemovedSO(KRRemovedSOEvent& event);
    virtual void onAddingSO(KRAddingSOEvent& event);
    virtual void onSceneLoaded(KRSceneLoadedEvent& event);
    virtual void onSelectedObjectsListChanged(KRSelectedObjectsListChangedEvent& event);
    virtual void onSOContentChanged(KRSOContentChangedEvent& event);
    virtual void onSceneChanged(KRSceneChangedEvent& event);
};
