#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// An object moved to another place of the tree. Each application moves the
// object to (parentUId, childIndex) and keeps where it came from for the
// next one, so undo and redo are the same exchange.
class KRMoveSceneObjectURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRMoveSceneObjectURI() = default;
    KRMoveSceneObjectURI(const KRMoveSceneObjectURI& other) = default;
    ~KRMoveSceneObjectURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    // Before a producer or a reader sets them: no object, no destination.
    unsigned int objectUId = 0xFFFFFFFFu;
    unsigned int parentUId = 0xFFFFFFFFu;
    int childIndex = -1;
};
