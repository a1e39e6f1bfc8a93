#pragma once

#include "framework/app/KRUndoRedoItem.h"

class KRMesh;
class KRScene;
class KRUndoRedoEvent;
class KRUndoRedoStack;

// The base of the 3D layer's undo items: it finds the scene an item acts on.
// Items name scene objects by UId, never by pointer, so that they stay valid
// while objects leave the tree and come back.
class KRUndoRedoItem3D : public virtual KRUndoRedoItem {
    KR_TYPED_DECLARE();

public:
    // The document of the event's stack when it is a scene, else the 3D
    // application's current scene (created when there is none; null only
    // without a 3D application).
    static KRScene* getScene(KRUndoRedoEvent& event);
    // The shape of the 3D shape object objectUId of the event's scene, at its
    // current level, as a mesh; null when any step is missing.
    static KRMesh* findCurrentMesh(KRUndoRedoEvent& event, int objectUId);
    // Applies the item and records it on stack; without a stack on the undo
    // manager's current one, and without a manager it is only applied. The
    // item is done before the call returns in every case.
    static void pushAndDo(KRUndoRedoStack* stack, KRUndoRedoItem* item);
};
