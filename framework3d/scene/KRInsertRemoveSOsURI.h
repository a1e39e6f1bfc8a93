#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

class KRSceneObject;

// Scene objects inserted into or removed from the tree. The item holds a
// counted reference to each object, so a removed subtree lives as long as
// the item. An insert item inserts on do and redo and removes on undo; a
// remove item the reverse. Removal runs from the last object to the first
// and records each position, so that insertion, first to last, puts the
// tree back exactly.
class KRInsertRemoveSOsURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    static constexpr int kRemove = 0;
    static constexpr int kInsert = 1;

    KRInsertRemoveSOsURI() = default;
    KRInsertRemoveSOsURI(const KRInsertRemoveSOsURI& other) = default;
    ~KRInsertRemoveSOsURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // The parent UIds, the positions and the action (not the objects).
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRArray<KRCountedPtr<KRSceneObject>> objects;
    KRArray<unsigned int> parentUIds;
    KRArray<int> childIndices;
    int action = kRemove;

private:
    void insertAll(KRScene& scene);
    void removeAll(KRScene& scene);
};
